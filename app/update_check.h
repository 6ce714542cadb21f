// The update check of "Check Now" and of the start-up schedule: fetches the
// update text and its signature from the update server, and only once the
// signature verifies against the maker's key reads the version, shows the
// message, and opens its page or hands the listed files to the update
// window (flow drawn in core/update_text.h).
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/update_window.h"
#include "core/update_signature.h"

namespace tess {

class UpdateHttp;

inline constexpr const char* kUpdateTextPath = "/update/tessaline/up.txt";

class UpdateChecker {
 public:
  struct Config {
    UpdatePublicKey Key = MakerUpdateKey();
    QString OwnVersion;  // empty: the about box's version
    int TimeoutMs = 30000;
    bool SystemProxy = true;
  };
  // The checker gives window its services and its HTTP.
  UpdateChecker(Tform_updata* window, TUpdateServices services, Config config);
  UpdateChecker(Tform_updata* window, TUpdateServices services);
  ~UpdateChecker();

  // The check after its first step. loud: the options window shows or the
  // starting control's tag is 99, so "no network" and "no update" are
  // told. leaveBusy (the hourglass off, "Check Now" enabled) runs before
  // any box or the update window shows; the caller runs it again on the
  // way out, so it must be harmless twice.
  void Check(bool loud, const std::function<void()>& leaveBusy);

  // The server's address of [Setup] UpdateServer with the fixed path;
  // empty when the setting is no http or https address.
  QUrl UpdateAddress() const;

 private:
  Tform_updata* window_;
  TUpdateServices services_;
  Config config_;
  std::shared_ptr<UpdateHttp> http_;
};

}  // namespace tess
