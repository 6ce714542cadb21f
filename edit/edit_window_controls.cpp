// The edit window's crop and effect controls: the two mode buttons, the crop
// band and its six fields, the twelve effect tabs, flip and mirror. The crop
// arithmetic is CropModel's; every change is stored into the current item at
// once (the strengths too, so that switching items loses none).
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include "edit/edit_window.h"
#include "edit/preview_view.h"
#include "widgets/vorn_image.h"

namespace tess {

void TForm_EDIT::SetModeLooks() {
  Crop_button->SetPicture(Image1.copy(CropMode ? 198 : 0, 0, 99, 46));
  Effect_button->SetPicture(Image2.copy(EffectMode ? 198 : 0, 0, 99, 46));
}

void TForm_EDIT::Crop_buttonMouseDown() {
  EFFECT_PAGE->hide();
  CropMode = true;
  EffectMode = false;
  SetModeLooks();
  Image32->SetBandMouse(true);
  Image32->SetBandShown(true);
  CropGeometry(true);
}

void TForm_EDIT::Effect_buttonMouseDown() {
  EFFECT_PAGE->move(111, 465);
  EFFECT_PAGE->show();
  EFFECT_PAGE->raise();
  Image32->SetBandShown(false);
  Image32->SetBandMouse(false);
  CropMode = false;
  EffectMode = true;
  SetModeLooks();
}

void TForm_EDIT::ShowCropFields(const CropEdges& crop) {
  state_.InternalChange = true;
  NEdit1->setValue(crop.Left);
  NEdit2->setValue(crop.Right);
  NEdit3->setValue(crop.Top);
  NEdit4->setValue(crop.Bottom);
  nedit_x->setValue(crop.Width());
  nedit_y->setValue(crop.Height());
  state_.InternalChange = false;
  StoreCrop();
}

void TForm_EDIT::StoreCrop() {
  TDVDItem* it = CurrentItemPtr();
  // Until a picture has been shown there is no crop to store.
  if (it && Crop.HasPicture()) Crop.Store(*it, EditCrop);
}

void TForm_EDIT::CropBandChange() {
  if (!Crop.HasPicture()) return;
  EditCrop = Crop.FromBand();
  ShowCropFields(EditCrop);
  if (!Playing()) RequestRender();
}

void TForm_EDIT::NEditChange(CropField field) {
  if (state_.InternalChange || !Crop.HasPicture()) return;
  const CropEdges typed{NEdit1->value(), NEdit3->value(), NEdit2->value(), NEdit4->value()};
  EditCrop = Crop.Typed(typed, field);
  ShowCropFields(EditCrop);
  Image32->update();
  if (!Playing()) RequestRender();
}

void TForm_EDIT::bsSkinButton6Click() {
  Crop.SetBand(Crop.WholeView());
  Image32->update();
  if (Crop.HasPicture()) {
    EditCrop = Crop.FromBand();
    ShowCropFields(EditCrop);
  }
  RequestRender();
}

void TForm_EDIT::SliderChange(int tab) {
  const int v = Sliders[static_cast<size_t>(tab)]->value();
  state_.InternalChange = true;
  SliderEdits[static_cast<size_t>(tab)]->setValue(v);
  state_.InternalChange = false;
  if (TDVDItem* it = CurrentItemPtr()) StoreStrengths(*it);
  if (tab == 8) Pipeline.SetOldFilmStrength(v, std::max(1, FrameBitmap.Width()));
  RequestRender();
}

void TForm_EDIT::SliderEditChange(int tab) {
  if (state_.InternalChange) return;
  QSlider* s = Sliders[static_cast<size_t>(tab)];
  QSpinBox* e = SliderEdits[static_cast<size_t>(tab)];
  s->setValue(e->value());
  if (e->value() != s->value()) {
    // A value beyond the slider's range shows the end it stopped at.
    state_.InternalChange = true;
    e->setValue(s->value());
    state_.InternalChange = false;
  }
}

void TForm_EDIT::SliderRestoreClick(int tab) { Sliders[static_cast<size_t>(tab)]->setValue(0); }

void TForm_EDIT::SpeedButton1Click() {
  // At most one of the two is down.
  if (SpeedButton1->isChecked()) SpeedButton2->setChecked(false);
  Pipeline.SetFlip(SpeedButton1->isChecked());
  Pipeline.SetMirror(SpeedButton2->isChecked());
  RequestRender();
}

void TForm_EDIT::SpeedButton2Click() {
  if (SpeedButton2->isChecked()) SpeedButton1->setChecked(false);
  Pipeline.SetFlip(SpeedButton1->isChecked());
  Pipeline.SetMirror(SpeedButton2->isChecked());
  RequestRender();
}

}  // namespace tess
