// The Markdown markers the jobs look for and write. The jobs write these
// bytes; they read a page break and a table of contents by the wider rules
// in line_rules.h.
#pragma once

// The page break the README shows; a line that starts with it is a break.
inline constexpr char kPageBreakMarker[] = "<div style=\"page-break-after:always";
// Compared in any case.
inline constexpr char kTocMarker[] = "[TOC]";
inline constexpr char kNumberDivHead[] = "<div style=\"text-align:";
// Right after the div's style: the span that holds the header and numbers.
inline constexpr char kNumberSpanHead[] = "\"><span style=\"";
// Between a header and the numbers.
inline constexpr char kHeaderSpaces[] = "&nbsp;&nbsp;&nbsp;";
inline constexpr char kNumberDivTail[] = "</span></div>";
inline constexpr char kHeadingAnnotation[] = " <span style=\"color: transparent;\">";
