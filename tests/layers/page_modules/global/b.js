// Hangs an object on the page.
export const lapTime = String;
