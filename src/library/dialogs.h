// The commands that open the common dialogs and print: "選択", "置き換え" and "印刷".
#pragma once

namespace orv {

class Orv;

void RegisterDialogs(Orv& engine);

}  // namespace orv
