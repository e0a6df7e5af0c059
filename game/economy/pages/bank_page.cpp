// bank page: the running loans with their details, repayments and new loans in steps of 10,000
#include "game/economy/pages/bank_page.h"

#include <algorithm>

#include "game/economy/economy.h"
#include "game/game_proc.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"

namespace morva {
namespace ui {

MV_UNIT_DEFINE(bank_hdl_u)

namespace {

enum : uint32_t {
    VIEW_LOANS = 100,
    VIEW_RATE = 110,
    VIEW_INITIAL = 120,
    VIEW_UNPAID = 130,
    VIEW_DURATION = 140,
    VIEW_INSTALMENT = 145,
    VIEW_REPAY_AMOUNT = 150,
    BUTTON_REPAY_UP = 160,
    BUTTON_REPAY_DOWN = 165,
    BUTTON_REPAY = 170,
    VIEW_NEW_RATE = 210,
    VIEW_NEW_INSTALMENT = 212,
    VIEW_NEW_FULL = 214,
    VIEW_LOAN_AMOUNT = 220,
    BUTTON_LOAN_UP = 230,
    BUTTON_LOAN_DOWN = 235,
    BUTTON_TAKE_LOAN = 240,
};

const char* const MONTH_WORDS[] = {"@@ui_0_month@@", "@@ui_1_month@@", "@@ui_2_month@@",
                                   "@@ui_3_month@@", "@@ui_4_month@@", "@@ui_5_month@@"};

bank_u* live_bank()
{
    economy_u* economy = notebook_base_hdl_u::get_economy();
    return economy ? economy->bank.get() : nullptr;
}

void loan_line(mstring_t* out, const bank_loan_u& loan)
{
    string_fixed_t<64> initial, unpaid;
    money_text(&initial, loan.initial_amount);
    money_text(&unpaid, loan.unpaid_amount);
    out->printf("%s (%s)<align hstyle=right right=-10>%.1f %%</align>", initial.c_str(), unpaid.c_str(),
                double(loan.interest_rate));
}

void update_notebook_header()
{
    if (notebook_hdl_u* notebook = notebook_base_hdl_u::get_notebook_handler())
        notebook->update_header();
}

}  // namespace

bank_hdl_u::bank_hdl_u(unit_system_t* system) : notebook_base_hdl_u(system) {}

void bank_hdl_u::on_wshow()
{
    notebook_base_hdl_u::on_wshow();
    if (!live_bank())
        return;
    fill_loan_list();
    show_details(-1);
    update_new_loan_texts();
}

bool bank_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (view && code == act_item_selected && view->id == VIEW_LOANS) {
        show_details(param ? param->value : -1);
        return true;
    }
    if (view && code == act_activated) {
        switch (view->id) {
        case BUTTON_REPAY_UP: repay_up(); return true;
        case BUTTON_REPAY_DOWN: repay_down(); return true;
        case BUTTON_REPAY: repay(); return true;
        case BUTTON_LOAN_UP: loan_up(); return true;
        case BUTTON_LOAN_DOWN: loan_down(); return true;
        case BUTTON_TAKE_LOAN: take_loan(); return true;
        default: break;
        }
    }
    return notebook_base_hdl_u::handle(view, code, param);
}

void bank_hdl_u::fill_loan_list()
{
    bank_u* bank = live_bank();
    if (!bank)
        return;
    if (list_u* list = page_list(VIEW_LOANS)) {
        list->clear();
        for (unsigned i = 0; i < bank->loans.count(); ++i) {
            const bank_loan_u* loan = bank->loans.get(i);
            if (!loan)
                continue;
            list_item_t item;
            item.fields = LIST_ZML | LIST_DATA;
            loan_line(&item.zml, *loan);
            item.data = i;
            list->add_item(item, unsigned(-1));
        }
    }
    string_fixed_t<32> rate;
    rate.printf("%.1f %%", double(bank->next_loan_rate()));
    set_view_text(VIEW_NEW_RATE, rate.c_str());
    string_fixed_t<64> amount;
    money_text(&amount, loan_amount);
    set_view_text(VIEW_LOAN_AMOUNT, amount.c_str());
}

void bank_hdl_u::show_details(int32_t index)
{
    bank_u* bank = live_bank();
    if (!bank)
        return;
    const bank_loan_u* loan = index >= 0 && unsigned(index) < bank->loans.count() ? bank->loans.get(unsigned(index)) : nullptr;
    if (!loan) {
        for (uint32_t id : {VIEW_RATE, VIEW_INITIAL, VIEW_UNPAID, VIEW_DURATION, VIEW_INSTALMENT, VIEW_REPAY_AMOUNT})
            set_view_text(id, "@@ui_na@@");
        return;
    }
    string_fixed_t<64> text;
    text.printf("%.1f %%", double(loan->interest_rate));
    set_view_text(VIEW_RATE, text.c_str());
    money_text(&text, loan->initial_amount);
    set_view_text(VIEW_INITIAL, text.c_str());
    money_text(&text, loan->unpaid_amount);
    set_view_text(VIEW_UNPAID, text.c_str());
    const float left = float(loan->length_months) - loan->age_months;
    const int32_t months = left > 0.0f ? int32_t(left) : 0;
    text.printf("%d %s", int(loan->length_months), months < 6 ? MONTH_WORDS[months] : "@@ui_more_month@@");
    set_view_text(VIEW_DURATION, text.c_str());
    const uint64_t total = uint64_t(loan->paid_amount) + loan->unpaid_amount;
    money_text(&text, uint32_t(std::min<uint64_t>(total / 12, 0xFFFFFFFFu)));
    set_view_text(VIEW_INSTALMENT, text.c_str());
    show_repay_amount();
}

void bank_hdl_u::update_new_loan_texts()
{
    bank_u* bank = live_bank();
    if (!bank)
        return;
    const uint64_t full = bank_u::loan_full_amount(loan_amount, bank->next_loan_rate(), BANK_LOAN_MONTHS);
    string_fixed_t<64> text;
    money_text(&text, uint32_t(std::min<uint64_t>(full, 0xFFFFFFFFu)));
    set_view_text(VIEW_NEW_FULL, text.c_str());
    money_text(&text, uint32_t(std::min<uint64_t>(full / 12, 0xFFFFFFFFu)));
    set_view_text(VIEW_NEW_INSTALMENT, text.c_str());
}

bank_loan_u* bank_hdl_u::selected_loan(int32_t* index)
{
    bank_u* bank = live_bank();
    list_u* list = page_list(VIEW_LOANS);
    if (!bank || !list || list->selected < 0)
        return nullptr;
    list_item_t item;
    item.fields = LIST_DATA;
    if (!list->get_item(unsigned(list->selected), &item) || item.data >= bank->loans.count())
        return nullptr;
    if (index)
        *index = int32_t(item.data);
    return bank->loans.get(item.data);
}

void bank_hdl_u::show_repay_amount()
{
    string_fixed_t<64> text;
    money_text(&text, repay_amount);
    set_view_text(VIEW_REPAY_AMOUNT, text.c_str());
}

void bank_hdl_u::repay_up()
{
    bank_u* bank = live_bank();
    bank_loan_u* loan = selected_loan(nullptr);
    if (!bank || !loan)
        return;
    repay_amount = repay_amount >= BANK_STEP ? repay_amount + BANK_STEP : BANK_STEP;
    repay_amount = std::min(repay_amount, loan->unpaid_amount);
    repay_amount = std::min(repay_amount, bank->money_account);
    show_repay_amount();
}

void bank_hdl_u::repay_down()
{
    bank_loan_u* loan = selected_loan(nullptr);
    if (!live_bank() || !loan)
        return;
    if (repay_amount > BANK_STEP) {
        repay_amount -= BANK_STEP;
        show_repay_amount();
    } else if (loan->unpaid_amount < repay_amount) {
        repay_amount = loan->unpaid_amount;
    }
}

void bank_hdl_u::repay()
{
    bank_u* bank = live_bank();
    int32_t index = -1;
    bank_loan_u* loan = selected_loan(&index);
    if (!bank || !loan)
        return;
    repay_amount = std::min(repay_amount, loan->unpaid_amount);
    repay_amount = std::min(repay_amount, bank->money_account);
    show_repay_amount();
    if (repay_amount == 0)
        return;
    // The money leaves the account first; the loan is paid what was taken.
    const uint32_t taken = bank->withdraw(repay_amount);
    if (taken > 0)
        loan->pay(taken, bank->get_log());
    if (bank->remove_paid_loan(loan)) {
        fill_loan_list();
        show_details(-1);
        update_new_loan_texts();
    } else if (list_u* list = page_list(VIEW_LOANS); list && list->selected >= 0) {
        list_item_t item;
        item.fields = LIST_ZML;
        loan_line(&item.zml, *loan);
        list->set_item(unsigned(list->selected), item);
        show_details(index);
    }
    update_notebook_header();
}

void bank_hdl_u::loan_up()
{
    if (!live_bank() || loan_amount >= BANK_LOAN_MAX)
        return;
    loan_amount += BANK_STEP;
    string_fixed_t<64> text;
    money_text(&text, loan_amount);
    set_view_text(VIEW_LOAN_AMOUNT, text.c_str());
    update_new_loan_texts();
}

void bank_hdl_u::loan_down()
{
    if (!live_bank() || loan_amount <= BANK_LOAN_MIN)
        return;
    loan_amount -= BANK_STEP;
    string_fixed_t<64> text;
    money_text(&text, loan_amount);
    set_view_text(VIEW_LOAN_AMOUNT, text.c_str());
    update_new_loan_texts();
}

void bank_hdl_u::take_loan()
{
    bank_u* bank = live_bank();
    if (!bank)
        return;
    if (!bank->take_loan(loan_amount)) {
        if (game_proc_t* proc = game_proc_t::get())
            proc->show_message_box(string("@@ui_warning@@"), string("@@ui_loan_failed@@"), MSGBOX_CLOSE_ONLY, 0, -1);
        return;
    }
    update_notebook_header();
    fill_loan_list();
    update_new_loan_texts();
}

}  // namespace ui
}  // namespace morva
