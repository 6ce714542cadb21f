// The program's windows. Each is created once at start-up, in a fixed
// order, and lives until the program ends; other windows reach them here.
#pragma once

namespace tess {

class TForm1;
class TForm_EDIT;
class TForm_about;
class TForm_option;
class Tform_updata;
class TLOGO_FLASH;
class TForm_loaddvd;
class TForm_loaddvdprogress;
class TForm_wait;

inline TForm1* Form1 = nullptr;
inline TForm_EDIT* Form_EDIT = nullptr;
inline TForm_about* Form_about = nullptr;
inline TForm_option* Form_option = nullptr;
inline Tform_updata* form_updata = nullptr;
inline TLOGO_FLASH* LOGO_FLASH = nullptr;
inline TForm_loaddvd* Form_loaddvd = nullptr;
inline TForm_loaddvdprogress* Form_loaddvdprogress = nullptr;
inline TForm_wait* Form_wait = nullptr;

// The application's title, also the caption of its plain message boxes.
inline constexpr const char* kAppTitle = "Tessaline";

}  // namespace tess
