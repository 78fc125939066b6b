// A file's bytes as text, one character a byte, as local storage keeps
// them, and back; and whether two runs of bytes are the same.

// A piece at a time, since a call takes only so many arguments.
export function bytesToText(bytes) {
  const pieceBytes = 4096;
  let text = '';
  for (let at = 0; at < bytes.length; at += pieceBytes) text += String.fromCharCode(...bytes.subarray(at, at + pieceBytes));
  return text;
}

export const textToBytes = (text) => Uint8Array.from(text, (character) => character.charCodeAt(0));

export function sameBytes(one, other) {
  if (one.length !== other.length) return false;
  for (let index = 0; index < one.length; ++index) if (one[index] !== other[index]) return false;
  return true;
}
