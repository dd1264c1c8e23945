// dom_update.js's place(): the children in the order wanted, with the fewest moves (a node that lost
// five places is one move, not five), on a parent that counts its insertions.
import assert from "node:assert/strict";
import {test} from "node:test";
import {place} from "../../../viewer/dom_update.js";

// A parent node as place() uses one: its children, insertBefore and removeChild, the moves counted.
function parentOf(names) {
  const parent = {childNodes: [], moves: 0};
  parent.insertBefore = function (node, before) {
    const from = parent.childNodes.indexOf(node);
    if (from >= 0) {
      parent.childNodes.splice(from, 1);
    }
    const to = before === null ? parent.childNodes.length : parent.childNodes.indexOf(before);
    parent.childNodes.splice(to, 0, node);
    node.parentNode = parent;
    parent.moves += 1;
  };
  parent.removeChild = function (node) {
    parent.childNodes.splice(parent.childNodes.indexOf(node), 1);
    node.parentNode = null;
  };
  for (const name of names) {
    parent.insertBefore(nodeOf(name), null);
  }
  parent.moves = 0;
  return parent;
}

const made = new Map();

function nodeOf(name) {
  if (!made.has(name)) {
    made.set(name, {name: name, parentNode: null});
  }
  return made.get(name);
}

// (what, the children before, the order wanted, the moves it takes)
const CASES = [
  ["the same order moves nothing", "ABCDEFGH", "ABCDEFGH", 0],
  ["a car that lost five places is one move", "ABCDEFGH", "ACDEFGBH", 1],
  ["a car that gained five places is one move", "ABCDEFGH", "AGBCDEFH", 1],
  ["the first to the end", "ABCDEFGH", "BCDEFGHA", 1],
  ["the last to the front", "ABCDEFGH", "HABCDEFG", 1],
  ["two cars swapped", "ABCDEFGH", "ABDCEFGH", 1],
  ["two pairs swapped", "ABCDEFGH", "BADCEFGH", 2],
  ["the order reversed keeps one", "ABCDE", "EDCBA", 4],
  ["a new node is one insertion", "ABCD", "ABXCD", 1],
  ["a node that left is removed, not moved", "ABCD", "ABD", 0],
  ["nothing before: each one inserted", "", "ABC", 3],
  ["nothing wanted: all go", "ABC", "", 0],
];

test("place: the order wanted with the fewest moves", async function (t) {
  for (const [what, before, wanted, moves] of CASES) {
    await t.test(what, function () {
      made.clear();
      const parent = parentOf(before.split(""));
      place(parent, wanted.split("").map(nodeOf));
      assert.equal(parent.childNodes.map(function (node) {
        return node.name;
      }).join(""), wanted);
      assert.equal(parent.moves, moves);
    });
  }
});
