// Texts inside the program are UTF-8: the stores, the job inputs, paths and
// result texts. These functions convert at the program's edges. On Windows
// "the system code page" is the ANSI code page; on other systems texts are
// bytes as the user gave them, and the conversions copy them unchanged.
#pragma once

#include <stddef.h>

// Converts a NUL-terminated text in the system code page to UTF-8 in out
// (outSize bytes with the NUL). False, with out empty, when it does not fit.
bool SystemCodePageToUtf8(const char* text, char* out, size_t outSize);

// Converts a NUL-terminated UTF-8 text to the system code page in out; a
// character the code page lacks becomes '?'. *exact (when given) tells
// whether the text comes back unchanged from the code page. False, with out
// empty, when it does not fit.
bool Utf8ToSystemCodePage(const char* text, char* out, size_t outSize, bool* exact);

// True when the system code page is itself UTF-8 (always, outside Windows).
bool SystemCodePageIsUtf8();

// Whether a text can go into a document that is not UTF-8. On Windows it
// goes in the system code page, as always. Elsewhere the document's code
// page cannot be known: plain ASCII, which every such code page shares,
// can, and so can bytes that are not UTF-8, given in the user's own code
// page and written as they are; UTF-8 beyond ASCII cannot.
bool TextFitsNonUtf8Document(const char* text);

// Whether texts that go into one document are of one encoding. On Windows
// they are, as always. Elsewhere UTF-8 beyond ASCII beside bytes that are
// not UTF-8 would leave the document in no encoding at all, whichever it
// was: the next job could no longer read what this one wrote.
bool TextsShareAnEncoding(const char* const* texts, int count);
