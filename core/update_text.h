// The update text: what the maker's server offers, and what the check makes
// of it once its signature has verified.
//
//   server: up.txt + up.txt.sig
//      │  (app/update_check: two GETs each)
//      ▼
//   VerifyUpdateSignature (core/update_signature) ── fails ─▶ "Server is unavailable"
//      ▼
//   ExamineUpdateText ─▶ no update / silent end / malformed / an offer
//      ▼  (the user agrees to the message)
//   a link ─▶ opened when it is a web address        files ─▶ update window:
//                                                    per file UpdateTargetPath,
//                                                    DownloadSink (temp, capped,
//                                                    length and SHA-256 checked,
//                                                    renamed), then "Update.dat"
//                                                    (core/update_files) and the
//                                                    updater started.
//
// The text is single-byte, lines end with LF (a CR stays part of its line):
//
//   2.1                               version line
//   message, one or more lines        shown with OK and Cancel; may hold
//   <link>https://...                 "<link>" and an address
//   <download>
//   http://host/path/Tessaline_       file address line  } one pair per file
//   xxxxxxxx\Data                     folder line        }
//   <end>
//   sha256 <64 hex> <length> <file address>     one line per listed file
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// A version as the check reads it: a decimal number with a point whatever
// the locale (blanks around it allowed); any other text counts as 1.0, so
// a version line ending with CR does too.
double ParseUpdateVersion(std::string_view text);

// What the text's digest lines say of one listed file.
struct UpdateFileDigest {
  std::string Sha256Hex;  // 64 lowercase hex digits
  int64_t Length = 0;
};

enum class UpdateVerdict {
  NoUpdate,   // the offered version is not greater than the own one
  SilentEnd,  // a greater version without "<download>"
  Malformed,  // "Server is unavailable, please try again later!"
  Offer,      // show Message; then open Link, or download the files
};

struct UpdateOffer {
  UpdateVerdict Verdict = UpdateVerdict::Malformed;
  double Offered = 1.0;
  double Own = 1.0;
  std::string Message;  // as shown: up to "<link>", then the message's last character
  bool HasLink = false;
  std::string Link;
  std::vector<std::string> FileURLs;     // entry k pairs with FileFolders[k]
  std::vector<std::string> FileFolders;  // the folder lines as written
  std::map<std::string, UpdateFileDigest> Digests;  // by file address
  std::string Problem;  // why the text is malformed
};

// Reads a text whose signature has verified, for a program of version own.
UpdateOffer ExamineUpdateText(std::string_view text, std::string_view ownVersion);

// True for an "http://" or "https://" address (any case) with something
// after the scheme and no blank or control character in it.
bool IsWebAddress(std::string_view address);

}  // namespace tess
