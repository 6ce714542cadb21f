#include "setup/updater/updater.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>
#include <unistd.h>

#include "platform/process_start.h"
#include "platform/single_instance.h"
#include "setup/common/file_replace.h"
#include "setup/common/setup_names.h"
#include "setup/updater/update_list.h"

namespace tess::setup {

namespace {

// Update.dat names a handful of files; anything much larger is not one.
constexpr qint64 kMaxListBytes = 1 << 20;
// A download replaces one of our programs or data files.
constexpr qint64 kMaxDownloadBytes = qint64(1) << 31;

using Clock = std::chrono::steady_clock;

// Tries action until it succeeds or more than limitMs have passed since the
// first failure (a steady clock: no wrap, no jumps with the wall clock).
bool RetryWithin(int limitMs, const std::function<bool()>& action,
                 const std::function<void()>& betweenTries) {
  if (action()) return true;
  const Clock::time_point firstFailure = Clock::now();
  while (Clock::now() - firstFailure <= std::chrono::milliseconds(limitMs)) {
    if (betweenTries) betweenTries();
    if (action()) return true;
  }
  return false;
}

}  // namespace

bool CopyDownloadOver(const QString& download, const QString& target) {
  QByteArray content;
  if (ReadRegularFile(download, content, kMaxDownloadBytes) != ReadStatus::Ok) return false;
  int mode = FileMode(target);
  if (mode < 0 || QFileInfo(target).isSymLink()) mode = FileMode(download);
  if (mode < 0) return false;
  return ReplaceFileWhole(target, content, static_cast<mode_t>(mode));
}

UpdaterServices DefaultUpdaterServices() {
  UpdaterServices s;
  auto instance = std::make_shared<std::unique_ptr<platform::SingleInstance>>();
  s.TakeInstanceLock = [instance] {
    auto lock = std::make_unique<platform::SingleInstance>();
    if (!lock->TryAcquire()) return false;
    *instance = std::move(lock);
    return true;
  };
  s.ReleaseInstanceLock = [instance] { instance->reset(); };
  s.CopyOver = CopyDownloadOver;
  s.StartProgram = [](const QString& program, const QString& folder) {
    return platform::StartDetached(program, {}, folder);
  };
  s.BetweenTries = [] { QThread::msleep(10); };
  return s;
}

UpdateOutcome RunUpdate(const QString& folder, const UpdaterServices& services) {
  const QString listPath = folder + "/" + kUpdateListName;
  QByteArray text;
  const ReadStatus read = ReadRegularFile(listPath, text, kMaxListBytes);
  if (read == ReadStatus::Missing) return UpdateOutcome::NoList;
  auto fail = [&] {
    if (services.ReleaseInstanceLock) services.ReleaseInstanceLock();
    if (services.ShowMessage) services.ShowMessage(QString::fromLatin1(kUpdatingFailed));
    return UpdateOutcome::Failed;
  };
  if (read != ReadStatus::Ok) return fail();
  const UpdateListResult parsed = ParseUpdateList(text, folder);
  if (parsed.Status == UpdateListStatus::Empty) return UpdateOutcome::EmptyList;
  if (parsed.Status == UpdateListStatus::Refused) return fail();

  if (!RetryWithin(services.RetryLimitMs, services.TakeInstanceLock, services.BetweenTries))
    return fail();
  for (const UpdateStep& step : parsed.List.Steps) {
    const bool copied = RetryWithin(
        services.RetryLimitMs, [&] { return services.CopyOver(step.Download, step.Target); },
        services.BetweenTries);
    if (!copied) return fail();
  }
  // A download or the list that will not go is no reason to keep the
  // program from starting: it is already updated.
  for (const UpdateStep& step : parsed.List.Steps)
    (void)::unlink(QFile::encodeName(step.Download).constData());
  (void)::unlink(QFile::encodeName(listPath).constData());
  services.ReleaseInstanceLock();
  services.StartProgram(parsed.List.Program, folder);
  return UpdateOutcome::Done;
}

}  // namespace tess::setup
