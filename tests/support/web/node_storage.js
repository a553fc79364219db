// The browser's storage of the accounts for the game's tests under node,
// which has none: the item "torvane:NAME.dat" is the file NAME.dat of the
// working folder (in the module's file system) holding the bytes the
// value's hex digits give, so that the tests read the saved accounts as
// they read the terminal version's files. A name's 8-bit characters are
// those of the file's name, as the terminal version spells them in UTF-8.
function torvaneFileName(name, length) {
  var text = '';
  for (var i = 0; i < length; ++i) text += String.fromCharCode(HEAPU8[name + i]);
  return text;
}
Module.torvaneStorage = {
  write: function (name, length, value, valueLength) {
    var bytes = new Uint8Array(valueLength / 2);
    for (var i = 0; i < bytes.length; ++i) {
      bytes[i] = parseInt(String.fromCharCode(HEAPU8[value + 2 * i], HEAPU8[value + 2 * i + 1]), 16);
    }
    try {
      FS.writeFile(torvaneFileName(name, length), bytes);
    } catch (e) {
      return 5;
    }
    return 0;
  },
  read: function (name, length, out, room) {
    var bytes;
    try {
      bytes = FS.readFile(torvaneFileName(name, length));
    } catch (e) {
      return -1;
    }
    var hex = '';
    for (var i = 0; i < bytes.length; ++i) hex += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    for (var k = 0; k < hex.length && k < room; ++k) HEAPU8[out + k] = hex.charCodeAt(k);
    return hex.length;
  }
};
