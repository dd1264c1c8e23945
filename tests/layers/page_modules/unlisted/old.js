// A module the page once imported.
export const old = 1;
