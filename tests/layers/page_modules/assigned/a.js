// Sets a global for other files to find.
export const words = {};
globalThis.pageWords = words;
