// The result texts the jobs report, shared by every job that makes a
// backup and rewrites a document. The %s are paths.
#pragma once

#include <stdio.h>

#include "files/file_ops.h"

inline constexpr char kTooLong[] = "Error: The path is too long.\r\n";
inline constexpr char kNoMdFile[] = "Error: No .md file.\r\n";
inline constexpr char kBakExists[] = "There is .bak file.";
inline constexpr char kNoBakFile[] = "There is no .bak file.\n";
inline constexpr char kMissing[] = "Error: The file does not exist.\r\n%s\r\n";
inline constexpr char kBusyCopy[] = "Error: These file are busy now.\r\n%s\r\n%s\r\n";
inline constexpr char kBusyOpen[] = "Busy:%s\r\n";
inline constexpr char kTextTooLong[] = "Error: Header, colour or font size text is too long.\r\n";
inline constexpr char kLineBreak[] = "Error: Header, colour or font size text has a line break.\r\n";
// Outside Windows the document's code page cannot be known.
// The first %s names the text ("header", "colour", "font size").
inline constexpr char kNotForEncoding[] =
    "Error: The document is not UTF-8, so this %s cannot be written into it here: convert the document to UTF-8, or number it on Windows.\r\n%s\r\n";
inline constexpr char kTextsInTwoEncodings[] =
    "Error: The header, colour and font size texts are in two encodings, so they cannot be written into one document here: give them all in UTF-8.\r\n%s\r\n";
inline constexpr char kReadFailed[] = "Error: The file could not be read.\r\n%s\r\n";
inline constexpr char kWriteFailed[] = "Error: Writing failed.\r\n%s\r\n";
inline constexpr char kRestored[] =
    "Error: Writing failed; the file was restored from its backup.\r\n%s\r\n%s\r\n";
inline constexpr char kKeptInBackup[] =
    "Error: Writing failed; the original is kept in its backup.\r\n%s\r\n%s\r\n";
inline constexpr char kDenied[] = "Error: Access is denied.\r\n%s\r\n";
inline constexpr char kNotAFile[] = "Error: Not a file.\r\n%s\r\n";
inline constexpr char kLeftAsItWas[] = "Error: Writing failed; the file was left as it was.\r\n%s\r\n";
inline constexpr char kLinkedNeedsBackup[] =
    "Error: The file has more than one link, so it is rewritten in place, which needs a backup.\r\n%s\r\n";
inline constexpr char kStoppedRewrite[] =
    "Error: A job was stopped while it rewrote this file in place, so it may be torn; Undo puts back its text from the backup.\r\n%s\r\n";
inline constexpr char kChanged[] =
    "Error: Another program changed the file while the job ran; it was left as that program wrote it.\r\n%s\r\n";
inline constexpr char kDiskFull[] = "Error: The disk is full; the file was left as it was.\r\n%s\r\n";
inline constexpr char kNameTooLong[] = "Error: The name is too long for the file system.\r\n%s\r\n";
inline constexpr char kLinkRefused[] =
    "Error: A link stands where the job keeps a file of its own; it was not followed.\r\n%s\r\n";
// A file the user named that is a link to nothing: Undo would make a file
// wherever it points.
inline constexpr char kLinkToNothing[] = "Error: The file is a link that leads to nothing; it was not followed.\r\n%s\r\n";
inline constexpr char kNotOurs[] =
    "Error: A file the job did not make stands where it keeps one of its own; it was left alone.\r\n%s\r\n";
inline constexpr char kBackupIsDocument[] = "Error: The backup is the file itself.\r\n%s\r\n%s\r\n";
inline constexpr char kSharedBackup[] =
    "Error: Another file beside it would use the same backup.\r\n%s\r\n%s\r\n";
inline constexpr char kTotal[] = "Total %d pages.";
inline constexpr char kTotalWithFront[] = "Total %d pages (front matter %d, body %d).";
inline constexpr char kDoneUndo[] = "Done undo.";

// The one map from a file problem to the text that tells it (one %s: the
// path of the file concerned). writing: the job was making or replacing
// that file, so a failure of no named cause, or a missing folder, is a
// failed write.
inline const char* FileProblemText(FileProblem problem, bool writing) {
  switch (problem) {
    case FileProblem::Missing: return writing ? kWriteFailed : kMissing;
    case FileProblem::Busy: return kBusyOpen;
    case FileProblem::Denied: return kDenied;
    case FileProblem::NotAFile: return kNotAFile;
    case FileProblem::Link: return kLinkRefused;
    case FileProblem::LinkToNothing: return kLinkToNothing;
    case FileProblem::NotOurs: return kNotOurs;
    case FileProblem::Changed: return kChanged;
    case FileProblem::Full: return kDiskFull;
    case FileProblem::NameTooLong: return kNameTooLong;
    case FileProblem::None:
    case FileProblem::Failed: break;
  }
  return writing ? kWriteFailed : kReadFailed;
}

// Why a document's new text did not take its place, which left it as it
// was (one %s: its path): another program's text or a full disk are told.
inline const char* NotReplacedText(FileProblem problem) {
  return problem == FileProblem::Changed || problem == FileProblem::Full ? FileProblemText(problem, true)
                                                                         : kLeftAsItWas;
}

// The file a replacement's problem concerns: the one it refused (a link or
// a file not ours), else the given one.
inline const char* ProblemPath(const Replacement& r, const char* path) {
  return (r.problem == FileProblem::Link || r.problem == FileProblem::NotOurs) && r.scratch[0] != '\0' ? r.scratch
                                                                                                        : path;
}

// The refusal for a replacement of path that could not begin or finish,
// into out. A full disk is told of the document, which it leaves as it was.
inline void FormReplacementResult(char* out, size_t size, const Replacement& r, const char* path,
                                  const char* documentPath) {
  snprintf(out, size, FileProblemText(r.problem, true), r.problem == FileProblem::Full ? documentPath
                                                                                         : ProblemPath(r, path));
}
