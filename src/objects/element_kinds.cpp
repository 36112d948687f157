// The kind table.
#include "objects/element_kinds.h"

#include <unordered_map>

namespace orv {

using namespace prop;

const KindFamily* FindKindFamily(Kind kind) {
  // The kinds of objects, each with its factory and its property tables.
  //
  // A new kind of element is one new file and one row: its file (say list_view.cpp) holds
  // its widget code, its factory `ElementWidget MakeListView(ObjectEntry&, QWidget* parent)`
  // and its property table `const PropertyTable& listViewTable()` (declared in
  // element_kinds.h and property_table.h); its row here is
  //   {Kind::ListView, MakeListView, {&listViewTable(), &commonTable()}},
  // followed, when it has them, by the hooks for addressed parts, "追加" and "クリア".
  // and the word a script makes it by is a row of ElementKindRows (object_table.cpp),
  // beside its value of Kind. Its events are wired in WatchElement (script_window.cpp).
  static const std::vector<KindFamily> families = {
      {Kind::Window, nullptr, {&windowTable(), &windowDrawingTable(), &commonTable()}},
      {Kind::Button, MakeButton, {&buttonTable(), &commonTable()}},
      {Kind::TextBox, MakeTextBox, {&textTable(), &commonTable()}, true},
      {Kind::TextArea, MakeTextArea, {&textTable(), &commonTable()}, true},
      {Kind::Picture,
       MakePicture,
       {&pictureBoxTable(), &windowDrawingTable(), &commonTable()},
       true},
      {Kind::Image, MakeImage, {&commonTable()}, true},
      {Kind::Label, MakeLabel, {&labelTable(), &commonTable()}},
      {Kind::DropList,
       MakeCombo,
       {&listTable(), &commonTable()},
       false,
       nullptr,
       nullptr,
       AddToList,
       ClearList},
      {Kind::ComboEdit,
       MakeCombo,
       {&listTable(), &commonTable()},
       false,
       nullptr,
       nullptr,
       AddToList,
       ClearList},
      {Kind::VScroll, MakeScrollBar, {&scrollTable(), &commonTable()}},
      {Kind::HScroll, MakeScrollBar, {&scrollTable(), &commonTable()}},
      {Kind::Check, MakeCheck, {&checkTable(), &commonTable()}},
      {Kind::Option, MakeOption, {&checkTable(), &commonTable()}},
      {Kind::List,
       MakeList,
       {&listTable(), &commonTable()},
       true,
       nullptr,
       nullptr,
       AddToList,
       ClearList},
      {Kind::Frame, MakeFrame, {&commonTable()}},
      {Kind::Shape, MakeShape, {&shapeTable(), &commonTable()}},
      {Kind::Line, MakeLine, {&commonTable()}},
      {Kind::FolderList, MakeFolderList, {&commonTable()}},
      {Kind::DriveList, MakeDriveList, {&commonTable()}},
      {Kind::Timer, MakeTimer, {&timerTable()}},
      {Kind::Turtle, MakeTurtle, {&commonTable()}},
      // Trees and grids answer their own names (nodes by address, cells) before these:
      // the object layer asks GetTreeProperty and GetGridProperty first.
      {Kind::TreeView,
       MakeTreeView,
       {&commonTable()},
       true,
       nullptr,
       nullptr,
       AddToTreeView,
       ClearTreeView},
      {Kind::Grid, MakeGrid, {&commonTable()}, true, nullptr, nullptr, AddToGridRows, ClearGrid},
      {Kind::ToolBar,
       MakeToolBar,
       {&toolBarTable(), &commonTable()},
       false,
       nullptr,
       nullptr,
       AddToFurniture},
      {Kind::StatusBar,
       MakeStatusBar,
       {&statusBarTable(), &commonTable()},
       false,
       nullptr,
       nullptr,
       AddToFurniture},
      {Kind::ProgressBar, MakeProgressBar, {&progressTable(), &commonTable()}},
      {Kind::Slider, MakeSlider, {&sliderTable(), &commonTable()}},
      {Kind::TabStrip,
       MakeTabStrip,
       {&tabStripTable(), &commonTable()},
       false,
       nullptr,
       nullptr,
       AddToFurniture},
      {Kind::RichText, MakeRichText, {&richTextTable(), &commonTable()}, true},
      {Kind::ListView,
       MakeListView,
       {&listViewTable(), &commonTable()},
       true,
       GetListViewPart,
       SetListViewPart,
       AddToListView,
       ClearListView},
      {Kind::Browser, MakeBrowser, {&browserTable(), &commonTable()}},
  };
  static const std::unordered_map<int, const KindFamily*> byKind = [] {
    std::unordered_map<int, const KindFamily*> out;
    for (const KindFamily& family : families) out.emplace(static_cast<int>(family.kind), &family);
    return out;
  }();
  auto it = byKind.find(static_cast<int>(kind));
  return it == byKind.end() ? nullptr : it->second;
}

}  // namespace orv
