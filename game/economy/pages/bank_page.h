// bank page: the running loans with their details, repayments and new loans in steps of 10,000
#pragma once
#include <cstdint>

#include "game/ui/menus/notebook_base.h"

namespace morva {

class bank_loan_u;

namespace ui {

// The step of both amounts, and the range of a new loan.
constexpr uint32_t BANK_STEP = 10000;
constexpr uint32_t BANK_LOAN_MIN = 10000;
constexpr uint32_t BANK_LOAN_MAX = 1000000;

// The bank page "/ui/notebook/bank.vkt": list 100 of the loans, the selected loan's details
// (110 to 150), the repayment amount's buttons (160 up, 165 down) and repay (170), and the
// new loan's rate, instalment and full amount (210 to 214), its amount (220), buttons (230
// up, 235 down) and take (240).
class bank_hdl_u : public notebook_base_hdl_u {
    MV_UNIT_CLASS(bank_hdl_u, notebook_base_hdl_u)
public:
    explicit bank_hdl_u(unit_system_t* system);

    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;

    void fill_loan_list();
    // The details of loan index, or "@@ui_na@@" throughout for -1.
    void show_details(int32_t index);
    void update_new_loan_texts();
    void repay_up();
    void repay_down();
    void repay();
    void loan_up();
    void loan_down();
    void take_loan();

    uint32_t loan_amount = BANK_STEP;
    uint32_t repay_amount = BANK_STEP;

private:
    // The loan of the list's selection and its index; null without one.
    bank_loan_u* selected_loan(int32_t* index);
    void show_repay_amount();
};

}  // namespace ui
}  // namespace morva
