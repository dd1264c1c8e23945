// Zolvarin live timing: reads the text of the plugin's documents, and is the page's one XML decoder
// (scoring documents, events and the race history alike). Character references are decoded
// defensively (one to a character XML forbids shows as U+FFFD), and a scoring document is read by
// its line shape, one element a line, which the plugin keeps whatever the host's texts hold: a regular
// expression a line instead of an XML parser, a tenth of the time at 128 cars.
const NAMED = {lt: "<", gt: ">", amp: "&", quot: "\"", apos: "'"};
const REPLACEMENT = "\uFFFD";
const FIELD = /^\s*<([A-Za-z][\w.-]*)>([^<]*)<\/\1>\s*$/;

// Only characters XML allows: a reference beyond U+10FFFF, to a surrogate or to a control
// character is the host's mistake, shown as the replacement character.
function character(code) {
  const allowed = code === 0x9 || code === 0xA || code === 0xD || (code >= 0x20 && code <= 0xD7FF) ||
    (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
  return allowed ? String.fromCodePoint(code) : REPLACEMENT;
}

export function decodeXml(text) {
  if (text.indexOf("&") < 0) {
    return text;
  }
  return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|lt|gt|amp|quot|apos);/g, function (_, name) {
    if (name in NAMED) {
      return NAMED[name];
    }
    return character(name[1] === "x" ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10));
  });
}

// A scoring document as {info, slots}: info maps SessionInfo's element names to their texts, slots
// is a list of such maps (null for the status form, which has no Slots). Anything but a whole
// document (one cut short, another kind) throws what notWhole() makes, or an Error.
// The lines are walked in place, not split: a document of 128 cars has some 4,800, read at every
// poll, and a field line of the plugin's own shape (" <Name>text</Name>") is taken by its characters
// with the names of the slot before. before, if given, is the document read before: a value the
// same as its value in the same place there is that very text, so that a poll keeps only what
// changed (most of a car's 35 values stay from one poll to the next, and a document held from
// one poll to the next would otherwise be copied whole into the collector's old space).
// Any other line is read by the general rule.
export function readScoring(text, notWhole, before) {
  notWhole = notWhole || function () {
    return new Error("not a whole scoring document");
  };
  let end = text.length; // the last line that is not blank must close the document
  let lineStart = text.lastIndexOf("\n", end - 1) + 1;
  while (end > 0 && text.slice(lineStart, end).trim() === "") {
    end = lineStart - 1;
    lineStart = end > 0 ? text.lastIndexOf("\n", end - 1) + 1 : 0;
  }
  if (!/^<\?xml /.test(text) || end <= 0 || text.slice(lineStart, end).trim() !== "</rFactorScoring>") {
    throw notWhole();
  }
  const last = lineStart; // the closing line, left out of the walk below
  const info = {};
  const beforeInfo = before && before.info ? before.info : null;
  const beforeSlots = before && before.slots ? before.slots : [];
  let kept = beforeInfo; // the fields before of the part being read, or null
  let slots = null;
  let slot = null;
  let names = []; // the field names of the slot before, in order: the next slot's are the same
  let named = [];
  let inInfo = false;
  let root = false;
  let at = text.indexOf("\n") + 1; // the first line is the declaration
  while (at > 0 && at < last) {
    let next = text.indexOf("\n", at);
    if (next < 0 || next > last) {
      next = last;
    }
    const fields = slot || (inInfo ? info : null);
    const k = slot ? named.length : -1;
    if (fields && takeField(text, at, next, fields, k >= 0 ? names[k] : undefined, slot ? named : null, kept)) {
      at = next + 1;
      continue;
    }
    const line = text.slice(at, next).trim();
    at = next + 1;
    if (line === "" || line.startsWith("<?")) {
      continue;
    }
    const field = FIELD.exec(line);
    if (field) {
      if (!fields) {
        throw notWhole();
      }
      fields[field[1]] = decodeXml(field[2]);
      if (slot) {
        named.push(field[1]);
      }
    } else if (line === "<rFactorScoring>" && !root) {
      root = true;
    } else if (line === "<SessionInfo>" || line === "</SessionInfo>") {
      inInfo = line === "<SessionInfo>";
    } else if (line === "<Slots>" && slots === null) {
      slots = [];
    } else if (line === "<Slot>" && slots && !slot) {
      slot = {};
      named = [];
      kept = beforeSlots[slots.length] || null;
    } else if (line === "</Slot>" && slot) {
      slots.push(slot);
      slot = null;
      names = named;
    } else if (line !== "</Slots>") {
      throw notWhole();
    }
  }
  if (!root || slot || inInfo) {
    throw notWhole();
  }
  return {info: info, slots: slots};
}

function isBlank(code) {
  return code === 32 || code === 9 || code === 13;
}

function isNameCode(code, first) {
  const letter = (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
  return first ? letter : letter || (code >= 48 && code <= 57) || code === 95 || code === 46 || code === 45;
}

// A value read before for name, when it is a text without a reference (one inherited from Object's
// prototype is none).
function slotValue(fields, name) {
  const value = fields[name];
  return typeof value === "string" && value.indexOf("&") < 0 ? value : null;
}

// Takes the line from start to end into fields when it is a field line of the plugin's shape
// (spaces, tabs and a carriage return round it at most); expected is the name the slot before had
// here, used instead of a copy of the same name. named, if given, is told the name; kept, if given,
// holds the values before. False for any other line, which the general rule then reads.
function takeField(text, start, end, fields, expected, named, kept) {
  while (start < end && isBlank(text.charCodeAt(start))) {
    start += 1;
  }
  while (end > start && isBlank(text.charCodeAt(end - 1))) {
    end -= 1;
  }
  if (text.charCodeAt(start) !== 60 || text.charCodeAt(end - 1) !== 62) { // < and >
    return false;
  }
  let name = expected;
  let close;
  if (name !== undefined && text.startsWith(name, start + 1) && text.charCodeAt(start + 1 + name.length) === 62) {
    close = start + 2 + name.length;
  } else {
    close = start + 1;
    while (close < end && isNameCode(text.charCodeAt(close), close === start + 1)) {
      close += 1;
    }
    if (close === start + 1 || text.charCodeAt(close) !== 62) {
      return false;
    }
    name = text.slice(start + 1, close);
    close += 1;
  }
  const lt = text.indexOf("<", close);
  // the value runs to the first <, which must open the name's end tag, and the line ends with it
  if (lt < 0 || lt + name.length + 3 !== end || text.charCodeAt(lt + 1) !== 47 || !text.startsWith(name, lt + 2)) {
    return false;
  }
  const same = kept && slotValue(kept, name);
  // a value without a reference reads as its text: the same text is the same value
  fields[name] = same && lt - close === same.length && text.startsWith(same, close) ? same :
    decodeXml(text.slice(close, lt));
  if (named) {
    named.push(name);
  }
  return true;
}
