/*
 * Runs one update check from start to end. Check downloads the update text and its signature into
 * memory, verifies the signature, and lets ExamineUpdateText compare the text with the program's
 * own version. An offer the user accepts then opens a web page or fills the update window's lists
 * and runs that window. Each box is preceded by leaveBusy, and a check that is not loud keeps
 * quiet about a missing network or a missing update.
 */
#include "app/update_check.h"

#include <QLabel>
#include <QUrl>

#include "app/about_window.h"
#include "app/forms.h"
#include "app/update_http.h"
#include "core/settings_keys.h"
#include "core/update_text.h"

namespace tess {

namespace {
std::string_view View(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}
}  // namespace

UpdateChecker::UpdateChecker(Tform_updata* window, TUpdateServices services)
    : UpdateChecker(window, std::move(services), Config{}) {}

UpdateChecker::UpdateChecker(Tform_updata* window, TUpdateServices services, Config config)
    : window_(window), services_(std::move(services)), config_(std::move(config)) {
  // The window downloads through this same UpdateHttp, so both share its current request and its
  // last failure.
  http_ = std::make_shared<UpdateHttp>(
      UpdateHttp::Config{services_.ProgramFileName, config_.TimeoutMs, config_.SystemProxy});
  if (window_) {
    window_->Services = services_;
    window_->Http = http_;
  }
}

UpdateChecker::~UpdateChecker() = default;

QUrl UpdateChecker::UpdateAddress() const {
  const std::string fallback(setting::UpdateServer.TextDefault);
  std::string server = services_.Settings.ReadString
                           ? services_.Settings.ReadString("Setup", std::string(setting::UpdateServer.Name), fallback)
                           : fallback;
  while (!server.empty() && server.back() == '/') server.pop_back();
  // DownloadToMemory refuses the empty address, so a setting that is no web address ends as "no
  // network", told only when loud.
  if (!IsWebAddress(server)) return {};
  QUrl url(QString::fromStdString(server + kUpdateTextPath), QUrl::StrictMode);
  return url.isValid() ? url : QUrl();
}

void UpdateChecker::Check(bool loud, const std::function<void()>& leaveBusy) {
  // No box of the check shows the hourglass.
  auto leave = [&leaveBusy] {
    if (leaveBusy) leaveBusy();
  };
  auto tips = [this, &leave](const char* text) {
    leave();
    if (services_.ShowTips) services_.ShowTips(QString::fromLatin1(text));
  };
  const QUrl address = UpdateAddress();
  const std::optional<QByteArray> text = http_->DownloadToMemory(address);
  if (!text) {
    if (loud) tips(kUpdateNoNetwork);
    return;
  }
  // Nothing of the text counts before its signature verifies.
  QUrl signatureAddress = address;
  signatureAddress.setPath(address.path() + QStringLiteral(".sig"));
  const std::optional<QByteArray> signature = http_->DownloadToMemory(signatureAddress);
  // The signature is checked over the bytes as received, before anything decodes them. A missing
  // or wrong signature is told even when the check is not loud.
  if (!signature || !VerifyUpdateSignature(config_.Key, View(*text), View(*signature)))
    return tips(kUpdateServerUnavailable);

  QString own = config_.OwnVersion;
  // The order is the configured version, the about box's label, then kProgramVersion when that
  // window or label does not exist.
  if (own.isEmpty()) own = Form_about && Form_about->ver ? Form_about->ver->text() : QString::fromLatin1(kProgramVersion);
  const UpdateOffer offer = ExamineUpdateText(View(*text), own.toStdString());
  switch (offer.Verdict) {
    case UpdateVerdict::NoUpdate:
      if (loud) tips(kUpdateNone);
      return;
    case UpdateVerdict::SilentEnd: return;
    case UpdateVerdict::Malformed: return tips(kUpdateServerUnavailable);
    case UpdateVerdict::Offer: break;
  }
  leave();
  if (services_.AskTips && !services_.AskTips(QString::fromLocal8Bit(offer.Message.data(),
                                                                     static_cast<qsizetype>(offer.Message.size()))))
    return;
  // An offer with a link ends here even if the link is not opened; the file lists count only
  // without one.
  if (offer.HasLink) {
    if (IsWebAddress(offer.Link) && services_.OpenUrl) services_.OpenUrl(QString::fromLocal8Bit(offer.Link.c_str()));
    return;
  }
  if (!window_) return;
  // The lists must be filled before exec(): showing the window counts them and starts the timer
  // that begins the download.
  window_->UpdateFileURLs = offer.FileURLs;
  window_->UpdateFileFolders = offer.FileFolders;
  window_->UpdateFileDigests = offer.Digests;
  CentreOnScreen(window_);
  window_->exec();
}

}  // namespace tess
