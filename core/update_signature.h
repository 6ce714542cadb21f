// The checks that make an update trustworthy: the Ed25519 signature of the
// update text against the maker's public key, and the SHA-256 digest of
// each downloaded file. OpenSSL's libcrypto does the cryptography.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tess {

using UpdatePublicKey = std::array<uint8_t, 32>;  // a raw Ed25519 public key

// The maker's key, built into the program; no setting replaces it.
const UpdatePublicKey& MakerUpdateKey();

// True when signature (the 64 bytes of "up.txt.sig") is key's Ed25519
// signature over exactly the bytes of text.
bool VerifyUpdateSignature(const UpdatePublicKey& key, std::string_view text, std::string_view signature);

// A SHA-256 digest fed in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Add(std::string_view bytes);
  // The digest as 64 lowercase hex digits; ends the digest.
  std::string FinishHex();

 private:
  struct Context;
  std::unique_ptr<Context> ctx_;
};

std::string Sha256Hex(std::string_view bytes);

}  // namespace tess
