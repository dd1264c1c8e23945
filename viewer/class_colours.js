// Zolvarin live timing: which of the page's class colours each class wears, one rule for every view
// (tower, overlay, map, charts, pit table) and every viewer: a function of the document alone, the
// classes it names in the order of their names (by code point, not the browser's language), so that
// the page, an overlay opened at lap 1 and a viewer who joins at lap 5 agree, and a class keeps its
// colour when the places change. No page access.
export const CLASS_COLOURS = 8;

const made = new WeakMap(); // slots -> their classes' colour numbers

// The colour number, 0 to CLASS_COLOURS - 1, of each class the slots name: Map name -> number.
export function classColours(slots) {
  let colours = made.get(slots);
  if (!colours) {
    const names = Array.from(new Set(slots.map(function (slot) {
      return slot.VehicleClass;
    }))).sort(function (a, b) {
      return a < b ? -1 : a > b ? 1 : 0;
    });
    colours = new Map(names.map(function (name, i) {
      return [name, i % CLASS_COLOURS];
    }));
    made.set(slots, colours);
  }
  return colours;
}

// A class's colour number in a document's slots; 0 for a class they do not name.
export function classColour(slots, name) {
  const colour = classColours(slots).get(name);
  return colour === undefined ? 0 : colour;
}
