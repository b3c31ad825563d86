#pragma once
// Text operations that respect double-byte characters in double-byte mode
// and work byte by byte otherwise. Each asks the mode when it is called.
// Every copy and append is bounded by the room of its destination.

#include <stddef.h>

// Returns the bytes taken by the character at `text`: 2 for a lead byte
// followed by a trail byte in double-byte mode, otherwise 1.
size_t CharacterBytes(const char* text);

// Returns the bytes taken by the character at `text` where only a valid
// trail byte completes a lead byte: 2 for a lead byte followed by a trail
// byte of the code page in double-byte mode, otherwise 1. A lone lead byte
// before ";" thus leaves the ";" a character of its own, as a reader of the
// text that checks its trail bytes sees it.
size_t StrictCharacterBytes(const char* text);

// Returns the length of the longest start of `text` that takes at most
// `maximum` bytes and does not end inside a double-byte character.
size_t FitLength(const char* text, size_t maximum);

// Copies `source` into `destination`, whose room is `size` bytes with the
// terminator. Returns 1 when the whole text fit; otherwise copies the longest
// start that fits whole characters, terminates it and returns 0.
int CopyText(char* destination, size_t size, const char* source);

// Appends `source` to the text in `destination` in the same way as CopyText.
int AppendText(char* destination, size_t size, const char* source);

// Returns the first `character` of `text` that is a whole single-byte
// character, or a null pointer.
const char* FindCharacter(const char* text, char character);

// Returns the first occurrence of `pattern` in `text` that begins at the
// start of a character, or a null pointer.
const char* FindText(const char* text, const char* pattern);

// Converts `text` to upper case in place; double-byte characters stay as
// they are. Returns `text`.
char* UpperCaseInPlace(char* text);
