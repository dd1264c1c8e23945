// Zolvarin live timing: changes the page in place, only where a poll changed something. A node's
// text, class and attributes are set only when they differ, kept nodes are put in order with the
// fewest moves, and a table body keeps its rows by key, so that a poll of 128 cars touches the
// cells that changed instead of building a new table. The page's own markup gets its words here.
import {say} from "./say.js";
import {LANGUAGE} from "./words.js";

export function setText(node, text) {
  if (node.textContent !== text) {
    writeText(node, text);
  }
}

// A node's text written into the text node it holds, where it holds one: setting textContent
// would take that node away and make a new one, for every gap of 128 rows at every poll.
export function writeText(node, text) {
  const only = node.firstChild;
  if (text !== "" && only && only.nodeType === 3 && only === node.lastChild) {
    only.data = text;
  } else {
    node.textContent = text;
  }
}

// A node's hidden state and data-* values set only when they differ: writing the same value again
// still has the browser look at the style of the node and what depends on it, at every poll.
export function setHidden(node, hidden) {
  if (node.hidden !== hidden) {
    node.hidden = hidden;
  }
}

export function setData(node, key, value) {
  if (node.dataset[key] !== value) {
    node.dataset[key] = value;
  }
}

export function setClass(node, className) {
  if (node.getAttribute("class") !== className) {
    node.setAttribute("class", className);
  }
}

// The values setAttributes last gave each node: comparing with them costs less than asking the
// DOM, for a map that sets six attributes on each of 128 dots at every poll. A node's attributes
// are therefore set through here only.
const attributesSet = new WeakMap();

export function setAttributes(node, attributes) {
  let set = attributesSet.get(node);
  if (!set) {
    set = {};
    attributesSet.set(node, set);
  }
  for (const name in attributes) {
    const value = String(attributes[name]);
    if (set[name] !== value) {
      node.setAttribute(name, value);
      set[name] = value;
    }
  }
}

export function removeAttribute(node, name) {
  const set = attributesSet.get(node);
  if (set) {
    delete set[name];
  }
  node.removeAttribute(name);
}

// Makes nodes, in this order, the children of parent, with the fewest moves: the longest run of
// them already in order stays where it is and only the others move (a car that lost five places
// is one move, not five); the children that are not among nodes go.
export function place(parent, nodes) {
  const children = Array.from(parent.childNodes);
  const at = new Map();
  children.forEach(function (child, i) {
    at.set(child, i);
  });
  const staying = inOrder(nodes.map(function (node) {
    const i = at.get(node);
    return i === undefined ? -1 : i;
  }));
  const wanted = new Set(nodes);
  for (const child of children) {
    if (!wanted.has(child)) {
      parent.removeChild(child);
    }
  }
  let next = null; // the node the one before goes in front of, placed back to front
  for (let i = nodes.length - 1; i >= 0; i--) {
    if (!staying[i] || nodes[i].parentNode !== parent) {
      parent.insertBefore(nodes[i], next);
    }
    next = nodes[i];
  }
}

// Which of the positions (each a child's index, or -1 for a new node) are a longest increasing
// run: those nodes keep their places.
function inOrder(positions) {
  const tails = []; // tails[k]: the index in positions ending the best run of k + 1 found so far
  const before = new Array(positions.length).fill(-1);
  positions.forEach(function (position, i) {
    if (position < 0) {
      return;
    }
    let low = 0;
    let high = tails.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (positions[tails[middle]] < position) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    before[i] = low > 0 ? tails[low - 1] : -1;
    tails[low] = i;
  });
  const staying = new Array(positions.length).fill(false);
  for (let i = tails.length > 0 ? tails[tails.length - 1] : -1; i >= 0; i = before[i]) {
    staying[i] = true;
  }
  return staying;
}

// A table body whose rows are kept by key. A wanted row is {key, className, cells} with cells as
// [className, text, title] (the title may be left out), or {key, className, signature, fill} for a row of its own making,
// filled anew only when its signature changes. A row may give classPrefixes, a class per cell put
// before its own: the tower's column classes, which then are not joined anew for each cell at
// every poll.
export function rowKeeper(body) {
  const rows = new Map(); // key -> {tr, cells, classes, texts, signature}

  function made(want) {
    const row = {tr: document.createElement("tr"), className: null, cells: [], classes: [], texts: [], titles: [],
      signature: null};
    for (let i = 0; want.cells && i < want.cells.length; i++) {
      row.cells.push(row.tr.appendChild(document.createElement("td")));
    }
    return row;
  }

  function refresh(row, want) {
    if (row.className !== want.className) {
      row.tr.className = row.className = want.className;
    }
    if (!want.cells) {
      if (row.signature !== want.signature) {
        row.signature = want.signature;
        row.tr.replaceChildren();
        want.fill(row.tr);
      }
      return;
    }
    // the values last set are kept beside the cells: comparing strings costs less than asking the DOM
    const prefixes = want.classPrefixes;
    want.cells.forEach(function ([className, text, title], i) {
      if (row.classes[i] !== className) {
        row.cells[i].className = prefixes ? prefixes[i] + className : className;
        row.classes[i] = className;
      }
      if (row.texts[i] !== text) {
        writeText(row.cells[i], text);
        row.texts[i] = text;
      }
      if ((row.titles[i] || "") !== (title || "")) {
        row.titles[i] = title || "";
        if (title) {
          row.cells[i].title = title;
        } else {
          row.cells[i].removeAttribute("title");
        }
      }
    });
  }

  return function update(wanted) {
    const keys = new Set();
    const nodes = wanted.map(function (want) {
      let row = rows.get(want.key);
      if (!row || (want.cells ? row.cells.length !== want.cells.length : row.cells.length > 0)) {
        row = made(want);
        rows.set(want.key, row);
      }
      refresh(row, want);
      keys.add(want.key);
      return row.tr;
    });
    for (const key of Array.from(rows.keys())) {
      if (!keys.has(key)) {
        rows.delete(key);
      }
    }
    place(body, nodes);
  };
}

// A new element with its class and text, for the parts a view makes once and then keeps.
export function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) {
    node.className = className;
  }
  if (text !== undefined) {
    node.textContent = text;
  }
  return node;
}


// The page's own markup names its words: data-word (the text), data-word-title, data-word-label.
export function fillWords(root) {
  document.documentElement.lang = LANGUAGE;
  document.title = say("page.title");
  for (const node of root.querySelectorAll("[data-word]")) {
    node.textContent = say(node.dataset.word);
  }
  for (const node of root.querySelectorAll("[data-word-title]")) {
    node.title = say(node.dataset.wordTitle);
  }
  for (const node of root.querySelectorAll("[data-word-label]")) {
    node.setAttribute("aria-label", say(node.dataset.wordLabel));
  }
}
