#pragma once

// The menus a back end makes: the window core only creates and deletes them through these bases; their
// items and tracking belong to the back end. UI thread only.

namespace UI::Native {

class Menu {
public:
    virtual ~Menu() = default;
};

class PopupMenu : public Menu {};

}  // namespace UI::Native
