// notebook access: how the heads-up display opens the notebook and its pages in a game
#pragma once

namespace morva {

// The game's notebook as the heads-up display reaches it: its `notebook` key and the
// service window at a service point show the notebook and open one of its pages by name.
// The game controller answers it once it has a notebook (`game_ctrl_u::notebook_access`).
class notebook_access_t {
public:
    virtual ~notebook_access_t() = default;
    // The notebook window shown or hidden.
    virtual void show_notebook(bool visible) = 0;
    // The page of that exact name opened with the title; an empty title keeps the page's
    // own. An unknown name opens nothing.
    virtual void open_page(const char* name, const char* title) = 0;
};

}  // namespace morva
