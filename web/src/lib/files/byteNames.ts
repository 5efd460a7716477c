// Names that are not UTF-8, as the back end sends them: each byte outside UTF-8 travels as one
// private-use character, U+EF00 plus the byte (U+EF80..U+EFFF). The page keeps that form in
// every path it joins, splits and sends back, so the back end gets exactly the bytes again;
// only for display is it read as Windows-1252.

const FIRST = 0xef80;
const LAST = 0xefff;

// Windows-1252 for 0x80..0x9F; the five bytes it leaves undefined keep their C1 code.
const HIGH = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152,
  0x8d, 0x17d, 0x8f, 0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122,
  0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];

/** True when the name holds bytes that are not UTF-8. */
export function hasRawBytes(name: string): boolean {
  for (let i = 0; i < name.length; i++) {
    const c = name.charCodeAt(i);
    if (c >= FIRST && c <= LAST) return true;
  }
  return false;
}

/** The name for reading: its bytes outside UTF-8 read as Windows-1252. */
export function readableName(name: string): string {
  if (!hasRawBytes(name)) return name;
  let out = '';
  for (const ch of name) {
    const c = ch.charCodeAt(0);
    if (ch.length !== 1 || c < FIRST || c > LAST) {
      out += ch;
      continue;
    }
    const byte = c - 0xef00;
    out += String.fromCharCode(byte < 0xa0 ? HIGH[byte - 0x80] : byte);
  }
  return out;
}

/** The tooltip of a name that holds bytes outside UTF-8 (a translation key). */
export const RAW_NAME_HINT = 'Name ist kein UTF-8, angezeigt als Windows-1252';
