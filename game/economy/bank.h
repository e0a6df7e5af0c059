// bank and loans: the player's money, the payments that move it, forced sales, game over and monthly loans
#pragma once
#include <cstdint>

#include "mvcore/units/unit_declare.h"

namespace morva {

class economy_u;
class game_log_u;
class sound_u;

// A bank month: 28 game days, in minutes.
constexpr uint32_t BANK_MONTH_MINUTES = 40320;
// The term of every loan the bank grants, in months.
constexpr uint32_t BANK_LOAN_MONTHS = 12;
// A loan's age never passes this many months: far past every term, as a loan is due in full
// from its twelfth month on.
constexpr float BANK_LOAN_AGE_MAX = 1200.0f;
// The highest yearly rate a loan can have, in percent: the bank's rates are 20 and 10 more
// for each running loan, and a loan above about 6,400 % would owe more than the bank books.
constexpr float BANK_LOAN_RATE_MAX = 10000.0f;

// One running loan.
class bank_loan_u : public unit_t {
    MV_UNIT_CLASS(bank_loan_u, unit_t)
public:
    // Logs "@@ui_loan_repaid@@" in the economy's event log and books the amount: `paid_amount`
    // grows by it and `unpaid_amount` falls by it, not below 0 (both limited to u32).
    void pay(uint32_t amount, game_log_u* log);
    // The loan's age advanced by d months (at most to BANK_LOAN_AGE_MAX); true when a month
    // has just been completed. The age and the month fraction run in double precision and
    // are kept in the attributes as floats; a float changed from outside (a file, a page)
    // is taken over.
    bool advance(double months);
    double get_age_months() const;

    uint32_t initial_amount = 0;       // money lent
    uint32_t full_initial_amount = 0;  // owed in all, interest included
    float interest_rate = 0.0f;        // yearly, in percent
    uint32_t paid_amount = 0;
    uint32_t unpaid_amount = 0;
    float age_months = 0.0f;
    uint32_t length_months = 0;        // the term
    float current_month = 0.0f;        // fraction of the running month

private:
    double m_age = 0.0;
    double m_month = 0.0;
};

// The player's money and loans. Every payment of the career goes through deposit and
// withdraw; a withdrawal nothing can cover ends the game.
class bank_u : public unit_t {
    MV_UNIT_CLASS_CORE(bank_u, unit_t)
public:
    // Lets go of the economy, the event log and the coin sound, then the attributes.
    void destroy() override;
    // After the base step: tells the heads-up display the balance when the economy is known.
    bool _call_post_load() override;

    // Keeps the economy and its event log and creates the coin sound "/sound/ui/coin.ogg".
    void set_owner(economy_u* economy, game_log_u* log);
    // Adds the amount, shows and logs the new balance and sounds the coin. A deposit the
    // account cannot hold (past 4,294,967,295) changes nothing, is reported and gives false.
    bool deposit(uint32_t amount);
    // Takes the amount and gives it back; 0 when nothing could cover it, even after forced
    // sales: the game is over then. A single delivery pays everything and keeps the balance.
    uint32_t withdraw(uint32_t amount);
    // Half the purchase price of every open garage but the headquarters, and half the value
    // of every owned truck and trailer (fractions dropped), limited to u32.
    uint32_t collateral() const;
    // The collateral less what the loans still owe, not below 0.
    uint32_t credit_limit() const;
    // 20 % and 10 % more for every running loan.
    float next_loan_rate() const;
    // A new 12-month loan at next_loan_rate, logged and paid out; false, nothing logged,
    // above the credit limit, when the rate would pass BANK_LOAN_RATE_MAX, when the total
    // owed would not fit u32, or when the account could not hold the money.
    bool take_loan(uint32_t amount);
    // Removes a loan of the bank's that owes nothing.
    bool remove_paid_loan(bank_loan_u* loan);
    // trunc(amount × (1 + rate / 1200) ^ months), in double; may pass the u32 range.
    static uint64_t loan_full_amount(uint32_t amount, float rate, uint32_t months);
    // The bank's periodic step, with four times the economy's ticks: the loans age and
    // pay their instalments; a loan whose term is over pays everything it still owes.
    // Nothing happens once the career has ended.
    void tick(uint32_t ticks);
    // Sells garages, then trailers, then trucks (never the assigned ones) until the missing
    // amount is raised; true when it was.
    bool collect_shortfall(uint32_t missing);

    economy_u* get_economy() const;
    game_log_u* get_log() const;
    sound_u* get_coin() const;

    uint32_t money_account = 0;
    owner_array_t<bank_loan_u> loans;  // oldest first

private:
    void log(const char* text, uint32_t colour) const;
    void log_money(const char* format, uint32_t amount, uint32_t colour) const;
    void show_balance() const;
    void play_coin() const;
    bool single_delivery() const;
    // Pays off one instalment (or the rest at the end of the term): withdrawn first, and
    // only what was taken is booked on the loan.
    void collect_instalment(bank_loan_u* loan, uint32_t amount);

    ref_ptr_t<economy_u> m_economy;
    ref_ptr_t<game_log_u> m_log;
    owner_ptr_t<sound_u> m_coin;
};

}  // namespace morva
