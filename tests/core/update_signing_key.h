// A signing key pair made for one test run, and update texts signed with it
// by the maker's own script (scripts/sign_update), as the server holds them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/update_signature.h"

namespace tess::testing {

class UpdateSigningKey {
 public:
  // The key lives in its own new folder under the system's temporary folder.
  UpdateSigningKey() {
    char pattern[] = "/tmp/tess-update-key-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("no folder for the key");
    dir_ = pattern;
    key_ = (dir_ / "key.pem").string();
    Run("openssl genpkey -algorithm ed25519 -out '" + key_ + "' 2>/dev/null");
    const std::string der = Output("openssl pkey -in '" + key_ + "' -pubout -outform DER 2>/dev/null");
    if (der.size() < 32) throw std::runtime_error("no public key");
    std::copy(der.end() - 32, der.end(), Public.begin());
  }
  ~UpdateSigningKey() { std::filesystem::remove_all(dir_); }
  UpdateSigningKey(const UpdateSigningKey&) = delete;
  UpdateSigningKey& operator=(const UpdateSigningKey&) = delete;

  UpdatePublicKey Public{};

  // The signature that scripts/sign_update writes for text.
  std::string Sign(const std::string& text) const {
    const std::string file = (dir_ / "up.txt").string();
    std::ofstream(file, std::ios::binary) << text;
    Run("'" TESS_SOURCE_DIR "/scripts/sign_update' '" + key_ + "' '" + file + "'");
    std::ifstream in(file + ".sig", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  }
  static std::string Output(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
  }

  std::filesystem::path dir_;
  std::string key_;
};

}  // namespace tess::testing
