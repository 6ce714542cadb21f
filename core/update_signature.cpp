#include "core/update_signature.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tess {

namespace {
// The public half of the maker's signing key (scripts/sign_update
// --public-key prints it in this form).
constexpr UpdatePublicKey kMakerKey = {
    0x0b, 0x22, 0x30, 0x3b, 0xb5, 0xa2, 0x37, 0x2c, 0x93, 0x82, 0x95, 0xd2, 0xa0, 0x4c, 0xca, 0xcf,
    0xea, 0xb5, 0x02, 0x19, 0x4d, 0xec, 0xcc, 0xd7, 0x38, 0xa6, 0xae, 0xb3, 0x63, 0x23, 0x95, 0xd1};

constexpr size_t kSignatureSize = 64;
}  // namespace

const UpdatePublicKey& MakerUpdateKey() { return kMakerKey; }

bool VerifyUpdateSignature(const UpdatePublicKey& key, std::string_view text, std::string_view signature) {
  if (signature.size() != kSignatureSize) return false;
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
  if (!pkey) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = false;
  // Ed25519 signs the message itself: no digest is named, and the whole
  // text goes in one call.
  if (ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1)
    ok = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  return ok;
}

struct Sha256::Context {
  EVP_MD_CTX* md = nullptr;
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : ctx_(std::make_unique<Context>()) {
  ctx_->md = EVP_MD_CTX_new();
  if (!ctx_->md || EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::Add(std::string_view bytes) {
  if (EVP_DigestUpdate(ctx_->md, bytes.data(), bytes.size()) != 1) throw std::runtime_error("SHA-256 failed");
}

std::string Sha256::FinishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx_->md, digest, &size) != 1) throw std::runtime_error("SHA-256 failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256 sha;
  sha.Add(bytes);
  return sha.FinishHex();
}

}  // namespace tess
