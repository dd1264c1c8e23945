// Imported, not preloaded.
export const b = 1;
