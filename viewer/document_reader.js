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
export function readScoring(text, notWhole) {
  notWhole = notWhole || function () {
    return new Error("not a whole scoring document");
  };
  const lines = text.split("\n");
  let last = lines.length - 1;
  while (last >= 0 && lines[last].trim() === "") {
    last -= 1;
  }
  if (!/^<\?xml /.test(text) || last < 0 || lines[last].trim() !== "</rFactorScoring>") {
    throw notWhole();
  }
  const info = {};
  let slots = null;
  let slot = null;
  let inInfo = false;
  let root = false;
  for (let i = 1; i < last; i++) {
    const line = lines[i].trim();
    if (line === "" || line.startsWith("<?")) {
      continue;
    }
    const field = FIELD.exec(line);
    if (field) {
      const fields = slot || (inInfo ? info : null);
      if (!fields) {
        throw notWhole();
      }
      fields[field[1]] = decodeXml(field[2]);
    } else if (line === "<rFactorScoring>" && !root) {
      root = true;
    } else if (line === "<SessionInfo>" || line === "</SessionInfo>") {
      inInfo = line === "<SessionInfo>";
    } else if (line === "<Slots>" && slots === null) {
      slots = [];
    } else if (line === "<Slot>" && slots && !slot) {
      slot = {};
    } else if (line === "</Slot>" && slot) {
      slots.push(slot);
      slot = null;
    } else if (line !== "</Slots>") {
      throw notWhole();
    }
  }
  if (!root || slot || inInfo) {
    throw notWhole();
  }
  return {info: info, slots: slots};
}
