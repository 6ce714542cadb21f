// The wizard's services for tests: message boxes, the folder dialog and the
// desktop requests recorded instead of shown or made.
#pragma once

#include <QString>
#include <vector>

#include "setup/installer/setup_wizard.h"

namespace tess::testing {

struct RecordingWizard {
  bool admin = false;
  bool answer = true;  // to every question
  QString chosen;      // the folder dialog's choice; empty: cancelled
  std::vector<QString> asked, told, done;

  setup::installer::WizardServices Services(std::function<QString()> documents,
                                            std::function<setup::InstallPlaces()> places) {
    setup::installer::WizardServices s;
    s.Dialogs.AskYesNo = [this](QWidget*, const QString& text, const QString& caption) {
      asked.push_back(caption + ": " + text);
      return answer;
    };
    s.Dialogs.Inform = [this](QWidget*, const QString& text, const QString& caption) {
      told.push_back(caption + ": " + text);
    };
    s.IsUserAdmin = [this] { return admin; };
    s.DocumentsFolder = std::move(documents);
    s.Places = std::move(places);
    s.ChooseFolder = [this](QWidget*, const QString& start) {
      asked.push_back("browse from " + start);
      return chosen;
    };
    s.OpenUrl = [this](const QString& url) {
      done.push_back("open " + url);
      return true;
    };
    s.StartProgram = [this](const QString& program, const QString& folder) {
      done.push_back("start " + program + " in " + folder);
      return true;
    };
    s.EndProgram = [this] { done.push_back("end"); };
    s.Pause = [](int) {};
    return s;
  }
};

}  // namespace tess::testing
