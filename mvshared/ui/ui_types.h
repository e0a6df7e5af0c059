// interface types: reference rectangles, input events, action parameters and action codes
#pragma once
#include <cstdint>

#include "mvcore/math/shapes.h"

namespace morva {

// A rectangle in interface reference units (1024 x 768, y growing upward).
struct ui_rect_t {
    float left, right, top, bottom;

    // Edges count as inside.
    bool contains(float x, float y) const { return left <= x && x <= right && bottom <= y && y <= top; }
    bool disjoint(const ui_rect_t& b) const
    {
        return right < b.left || left > b.right || top < b.bottom || bottom > b.top;
    }
    // -1 disjoint, 0 overlapping but not inside b, 1 inside b.
    int classify(const ui_rect_t& b) const
    {
        if (disjoint(b))
            return -1;
        return (left >= b.left && right <= b.right && top <= b.top && bottom >= b.bottom) ? 1 : 0;
    }
    // False and unchanged when disjoint, else this becomes the intersection.
    bool intersect(const ui_rect_t& b)
    {
        if (disjoint(b))
            return false;
        left = left > b.left ? left : b.left;
        right = right < b.right ? right : b.right;
        top = top < b.top ? top : b.top;
        bottom = bottom > b.bottom ? bottom : b.bottom;
        return true;
    }
    // b is ignored when it is narrower or lower than 0.1.
    void unite(const ui_rect_t& b)
    {
        if (b.right - b.left <= 0.1f || b.top - b.bottom <= 0.1f)
            return;
        left = left < b.left ? left : b.left;
        right = right > b.right ? right : b.right;
        top = top > b.top ? top : b.top;
        bottom = bottom < b.bottom ? bottom : b.bottom;
    }
};

namespace ui {

// The float that stands for "not set".
constexpr float UNSET = -3.37e38f;
constexpr float UNBOUNDED = 3.37e38f;

enum event_type_t : int { EV_NONE = 0, EV_MOUSE = 1, EV_KEY = 2, EV_PAD = 3 };

// One input event of the manager's ring. type 0 marks a consumed event.
struct event_t {
    int type = EV_NONE;
    bool direct = false;
    struct mouse_t {
        float x, y;
        unsigned buttons;  // changed buttons; 0 for a move
        bool pressed;      // went down; for the wheel: turned backward
        bool wheel;
        uint8_t modifiers;
    };
    struct key_t {
        bool pressed;
        uint16_t code;  // set-1 scan code
        uint32_t character;
        uint8_t modifiers;  // bits 1 and 2: Shift
    };
    struct pad_t {
        bool left, right, up, down;
        bool pressed;
        int buttons;  // 0 for a direction change
    };
    union {
        mouse_t mouse;
        key_t key;
        pad_t pad;
    };
    event_t() : mouse{} {}
    bool alive() const { return type != EV_NONE; }
    void consume() { type = EV_NONE; }
};

struct act_param_t {
    int value = 0;
    uint8_t bytes[4] = {0, 0, 0, 0};
    float x = 0, y = 0;
    int extra = 0;
};

enum action_type_t : int {
    act_focus_in = 0,
    act_focus_out = 1,
    act_key_down = 7,
    act_key_up = 8,
    act_pad_down = 9,
    act_pad_up = 10,
    act_pad_direction = 11,
    act_mouse_down = 12,
    act_mouse_up = 13,
    act_multi_click = 14,
    act_mouse_move = 15,
    act_mouse_enter = 16,
    act_mouse_leave = 17,
    act_wheel_up = 18,
    act_wheel_down = 19,
    act_window_changed = 25,
    act_handler_created = 26,
    act_handler_destroyed = 27,
    act_window_shown = 28,
    act_window_hidden = 29,
    act_window_focused = 30,
    act_window_unfocused = 31,
};

}  // namespace ui
}  // namespace morva
