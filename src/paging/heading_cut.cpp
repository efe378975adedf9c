/*
 * Finds the annotation byte by byte with a Knuth-Morris-Pratt table built at compile time, so a
 * match split across two pieces is still found. A partial match and any run of CR bytes are the
 * only bytes held back between calls. Everything else is passed to the writer as soon as its fate
 * is known. Call StartHeadingCut first, then FeedHeadingCut once per piece, then FinishHeadingCut,
 * and only then ask for the line's ending.
 */
#include "paging/heading_cut.h"

#include "paging/markers.h"

namespace {

// sizeof counts the array's terminating NUL, so one is taken off to leave the annotation's own
// bytes.
constexpr size_t kLength = sizeof kHeadingAnnotation - 1;

// Where a partial match goes on after a mismatch: the longest proper
// prefix of the annotation that ends its first m bytes (Knuth-Morris-Pratt).
struct Fallback {
  size_t to[kLength + 1];
};

// k is the border carried from m-1 to m. It falls back through the table until the next byte
// extends it. to[0] and to[1] stay 0. For a pattern "abab" this gives to[2]=0, to[3]=1 and
// to[4]=2.
constexpr Fallback MakeFallback() {
  Fallback f = {};
  size_t k = 0;
  for (size_t m = 2; m <= kLength; ++m) {
    while (k > 0 && kHeadingAnnotation[m - 1] != kHeadingAnnotation[k]) k = f.to[k];
    if (kHeadingAnnotation[m - 1] == kHeadingAnnotation[k]) ++k;
    f.to[m] = k;
  }
  return f;
}

// Built by the compiler, so no call is needed before the first feed.
constexpr Fallback kFallback = MakeFallback();

void Keep(HeadingCut* h, LineWriter* w, const char* data, size_t length) {
  WriteBytes(w, data, length);
  h->kept += length;
}

// The count is 64-bit and may exceed any buffer, so it goes out in blocks of 64. For example, 130
// CRs are written as 64, 64 and 2.
void WriteCrs(LineWriter* w, uint64_t count) {
  static const char kCrs[64] = {'\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r',
                                '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r',
                                '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r',
                                '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r',
                                '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r',
                                '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r'};
  while (count > 0) {
    size_t chunk = count < sizeof kCrs ? static_cast<size_t>(count) : sizeof kCrs;
    WriteBytes(w, kCrs, chunk);
    count -= chunk;
  }
}

// The held bytes equal the annotation's prefix, so they are written from the annotation itself;
// the input piece that held them may be gone.
void ReleaseMatch(HeadingCut* h, LineWriter* w) {
  Keep(h, w, kHeadingAnnotation, h->matched);
  h->matched = 0;
}

// CR bytes followed by something else are part of the text.
void ReleaseCrs(HeadingCut* h, LineWriter* w) {
  WriteCrs(w, h->heldCr);
  h->kept += h->heldCr;
  h->heldCr = 0;
}

}  // namespace

void StartHeadingCut(HeadingCut* h) {
  h->matched = 0;
  h->heldCr = 0;
  h->endsWithLf = false;
  h->cut = false;
  h->kept = 0;
}

void FeedHeadingCut(HeadingCut* h, LineWriter* w, const char* data, size_t length) {
  size_t run = 0;  // data[run, i) is plain text still to be written
  size_t i = 0;
  for (; i < length && !h->cut; ++i) {
    char c = data[i];
    // A byte that cannot start a match, with nothing held, stays in the run and is written later
    // with its neighbours in one call.
    if (h->matched == 0 && h->heldCr == 0 && c != kHeadingAnnotation[0] && c != '\r' && c != '\n') {
      continue;
    }
    Keep(h, w, data + run, i - run);
    run = i + 1;
    // A line break ends any partial match, and its bytes become text.
    if (c == '\r' || c == '\n') {
      ReleaseMatch(h, w);
      if (c == '\r') {
        ++h->heldCr;
      } else {
        h->endsWithLf = true;  // LF is always the line's last byte
      }
      continue;
    }
    // A byte other than CR or LF follows the held CRs, so they were text and not the line's end.
    ReleaseCrs(h, w);
    // Each fallback writes the bytes that leave the front of the match. For example, matched 3
    // with to[3]=1 writes 2 bytes and keeps 1 held.
    while (h->matched > 0 && kHeadingAnnotation[h->matched] != c) {
      size_t back = kFallback.to[h->matched];
      Keep(h, w, kHeadingAnnotation, h->matched - back);
      h->matched = back;
    }
    if (kHeadingAnnotation[h->matched] == c) {
      // On a full match the loop still advances i, so the tail loop starts just past the
      // annotation.
      if (++h->matched == kLength) h->cut = true;
    } else {
      Keep(h, w, data + i, 1);
    }
  }
  // Without a cut the last run is written and the held bytes wait for the next piece.
  if (!h->cut) {
    Keep(h, w, data + run, length - run);
    return;
  }
  // Past the cut nothing is written, but the line's own end is still seen.
  for (; i < length; ++i) {
    if (data[i] == '\r') {
      ++h->heldCr;
    } else if (data[i] == '\n') {
      h->endsWithLf = true;
    } else {
      // Only CRs at the very end count, so a CR followed by other text resets the count.
      h->heldCr = 0;
    }
  }
}

// After a cut nothing more is written here; the caller adds the ending itself.
void FinishHeadingCut(HeadingCut* h, LineWriter* w, bool keepEnding) {
  if (h->cut) return;
  ReleaseMatch(h, w);
  if (keepEnding) WriteHeadingCutEnding(h, w);
}

bool HeadingCutHasEnding(const HeadingCut* h) { return h->heldCr > 0 || h->endsWithLf; }

// For a line ending "\r\r\n", heldCr is 2 and endsWithLf is true, so the length is 3.
uint64_t HeadingCutEndingLength(const HeadingCut* h) { return h->heldCr + (h->endsWithLf ? 1 : 0); }

void WriteHeadingCutEnding(const HeadingCut* h, LineWriter* w) {
  WriteCrs(w, h->heldCr);
  if (h->endsWithLf) WriteBytes(w, "\n", 1);
}
