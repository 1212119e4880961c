// Expected pages and console lines, written by hand once from the rules for every
// test that checks them: the nine header lines, the paragraph lines and the page
// end, and the transcript of a run, each line with its CR LF, so that an expected
// page reads like the page itself.
#pragma once

#include <string>

namespace txtsite::test {

inline const std::string Crlf = "\r\n";

// The lines every page shares, each with its line end.
inline const std::string ParagraphOpen = "<p align=\"justify\"><font face=\"Arial\" size=\"2\">\r\n";
inline const std::string ParagraphClose = "</font></p>\r\n";
inline const std::string PageEnd = "</body>\r\n</html>\r\n";

// The nine header lines with the given title line (line 5) and heading line
// (line 9), both without their line ends.
inline std::string HeaderWith(const std::string& titleLine, const std::string& headingLine) {
  return "<html>\r\n"
         "<head>\r\n"
         " <meta http-equiv=\"Content-Language\" content=\"cs\">\r\n"
         " <meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">\r\n" +
         titleLine + Crlf +
         "</head>\r\n"
         "<body bgcolor=\"#000000\" text=\"#FFFFFF\" link=\"#0000FF\" vlink=\"#0000CC\" "
         "alink=\"#FF0000\">\r\n"
         "<p align=\"center\"><font face=\"Arial Black\" size=\"3\"><u><b><i>\r\n" +
         headingLine + Crlf;
}

// The nine header lines of a page with this title; each of the two lines that
// hold it is cut to 255 bytes, as every composed line is.
inline std::string Header(const std::string& title) {
  return HeaderWith((" <title>" + title + "</title>").substr(0, 255),
                    (title + "</i></u></b></font></p>").substr(0, 255));
}

// An article page whose body is one paragraph: the bytes between its opening and
// closing paragraph lines.
inline std::string OneParagraphPage(const std::string& title, const std::string& body) {
  return Header(title) + ParagraphOpen + body + ParagraphClose + PageEnd;
}

// The index: what it holds before its first article line, one article line (cut
// to 255 bytes as every composed line is), and the whole page around its lines.
inline std::string IndexHead() { return Header("Seznam Clanku") + ParagraphOpen; }
inline std::string IndexLine(const std::string& page, const std::string& title) {
  return ("<a href=\"" + page + "\" target=\"_self\">" + title + "</a><br>").substr(0, 255) + Crlf;
}
inline std::string IndexWith(const std::string& lines) {
  return IndexHead() + lines + ParagraphClose + PageEnd;
}

// The transcript of a run: the banner, one line per article, the closing lines.
inline const std::string Banner = "\r\nPrevodnik TXT do HTML - vytvareni clanku\r\n\r\n";
inline std::string Processing(const std::string& name) { return "Zpracovava se soubor: " + name + Crlf; }
inline const std::string Closing = "\r\nProgram ukoncen bez chyby...\r\n";

}  // namespace txtsite::test
