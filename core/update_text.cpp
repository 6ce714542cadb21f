#include "core/update_text.h"

#include <charconv>
#include <cmath>

namespace tess {

namespace {

constexpr std::string_view kDownloadMarker = "<download>";
constexpr std::string_view kLinkMarker = "<link>";
constexpr std::string_view kEndLine = "<end>";
constexpr std::string_view kDigestWord = "sha256";

// Takes the line up to the next LF (the LF dropped); the rest of the text
// when no LF is left. False when nothing is left.
bool TakeLine(std::string_view& rest, std::string_view& line) {
  if (rest.empty()) return false;
  const size_t lf = rest.find('\n');
  line = rest.substr(0, lf);
  rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
  return true;
}

bool IsHex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// "sha256 <64 hex> <length> <file address>"; false when the line is not one.
bool ParseDigestLine(std::string_view line, std::string& address, UpdateFileDigest& digest) {
  auto field = [&line](std::string_view& out) {
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank == 0) return false;
    out = line.substr(0, blank);
    line.remove_prefix(blank + 1);
    return true;
  };
  std::string_view word, hex, length;
  if (!field(word) || word != kDigestWord || !field(hex) || !field(length)) return false;
  if (hex.size() != 64 || !IsHex(hex)) return false;
  int64_t n = -1;
  const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), n);
  if (ec != std::errc() || end != length.data() + length.size() || n < 0) return false;
  if (line.empty() || line.find(' ') != std::string_view::npos) return false;
  address = std::string(line);
  digest = {Lower(hex), n};
  return true;
}

bool ReadDigests(std::string_view rest, UpdateOffer& offer) {
  std::string_view line;
  while (TakeLine(rest, line)) {
    if (line.empty()) continue;
    std::string address;
    UpdateFileDigest digest;
    if (!ParseDigestLine(line, address, digest)) {
      offer.Problem = "not a digest line: " + std::string(line);
      return false;
    }
    auto [it, added] = offer.Digests.emplace(address, digest);
    if (!added && (it->second.Sha256Hex != digest.Sha256Hex || it->second.Length != digest.Length)) {
      offer.Problem = "two digests for " + address;
      return false;
    }
  }
  return true;
}

}  // namespace

double ParseUpdateVersion(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return 1.0;
  return value;
}

bool IsWebAddress(std::string_view address) {
  const std::string lower = Lower(address.substr(0, 8));
  size_t scheme = 0;
  if (lower.starts_with("http://")) scheme = 7;
  else if (lower.starts_with("https://")) scheme = 8;
  if (scheme == 0 || address.size() <= scheme) return false;
  for (char c : address)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  return true;
}

UpdateOffer ExamineUpdateText(std::string_view text, std::string_view ownVersion) {
  UpdateOffer offer;
  const size_t firstLf = text.find('\n');
  offer.Offered = ParseUpdateVersion(text.substr(0, firstLf));
  offer.Own = ParseUpdateVersion(ownVersion);
  if (!(offer.Offered > offer.Own)) {
    offer.Verdict = UpdateVerdict::NoUpdate;
    return offer;
  }
  std::string_view rest = firstLf == std::string_view::npos ? std::string_view() : text.substr(firstLf + 1);
  const size_t marker = rest.find(kDownloadMarker);
  if (marker == std::string_view::npos) {
    offer.Verdict = UpdateVerdict::SilentEnd;
    return offer;
  }

  // The link runs to the message's last character, which is left out of it
  // and ends the shown message instead (normally the LF before the marker).
  const std::string_view message = rest.substr(0, marker);
  const size_t link = message.find(kLinkMarker);
  if (link == std::string_view::npos) {
    offer.Message = std::string(message);
  } else {
    offer.HasLink = true;
    const size_t from = link + kLinkMarker.size();
    if (from < message.size()) offer.Link = std::string(message.substr(from, message.size() - 1 - from));
    offer.Message = std::string(message.substr(0, link));
    offer.Message += message.back();
  }

  // The marker and the one character after it (its LF) are dropped.
  rest.remove_prefix(std::min(rest.size(), marker + kDownloadMarker.size() + 1));
  std::string_view line;
  bool ended = false;
  while (TakeLine(rest, line)) {
    if (line == kEndLine) {
      ended = true;
      break;
    }
    std::string_view folder;
    // An address whose folder line the text no longer holds ends the list.
    if (!TakeLine(rest, folder)) break;
    offer.FileURLs.emplace_back(line);
    offer.FileFolders.emplace_back(folder);
  }
  if (ended && !ReadDigests(rest, offer)) {
    offer.Verdict = UpdateVerdict::Malformed;
    return offer;
  }
  offer.Verdict = UpdateVerdict::Offer;
  return offer;
}

}  // namespace tess
