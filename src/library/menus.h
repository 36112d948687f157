// The menu commands that are not object creation ("ポップアップメニュー").
#pragma once

namespace orv {

class Orv;

void RegisterMenus(Orv& engine);

}  // namespace orv
