// bank and loans: the attribute tables, payments in and out, the loans' months and the coin sound
#include "game/economy/bank.h"

#include <cmath>

#include "game/economy/economy.h"
#include "game/screens/game_texts.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

const unit_attr_t<UA_OWNED> loan_domain = {{&bank_loan_u::unit_descriptor, 0}};
// A loan's yearly rate in percent, its age in months and the part of its running month.
const unit_attr_t<UA_REAL> rate_domain = {0.0f, BANK_LOAN_RATE_MAX};
const unit_attr_t<UA_REAL> age_domain = {0.0f, BANK_LOAN_AGE_MAX};
// A month fraction kept below one as a double can still round up to 1.0 when stored as a float, so
// the upper end is 1.0 itself.
const unit_attr_t<UA_REAL> month_domain = {0.0f, 1.0f};

const char COIN_SOUND[] = "/sound/ui/coin.ogg";
constexpr int32_t COIN_TAG = 10;
// The rate of the first loan and what each running loan adds, in percent.
constexpr float FIRST_LOAN_RATE = 20.0f;
constexpr float LOAN_RATE_STEP = 10.0f;

// Sums are built in 64 bits and cut to 4,294,967,295 here, so a large total stays at the top of
// the range instead of wrapping round to a small one.
uint32_t limit_u32(uint64_t value)
{
    return value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
}

// The definition of a vehicle, or null.
const base_vehicle_data_u* vehicle_definition(const vehicle_u* vehicle)
{
    // The reference can hold a unit of another type, so the descriptor is checked before the cast.
    // Callers must be ready for null.
    unit_base_t* definition = vehicle->permanent_vehicle_data.get();
    return definition && unit_system_t::inherits_from(definition->get_descriptor(), &base_vehicle_data_u::unit_descriptor)
               ? static_cast<const base_vehicle_data_u*>(definition)
               : nullptr;
}

}  // namespace

MV_UNIT_DEFINE(bank_loan_u,
               MV_ATTR(initial_amount, UA_UINT, nullptr),
               MV_ATTR(full_initial_amount, UA_UINT, nullptr),
               MV_ATTR(interest_rate, UA_REAL, &rate_domain),
               MV_ATTR(paid_amount, UA_UINT, nullptr),
               MV_ATTR(unpaid_amount, UA_UINT, nullptr),
               MV_ATTR(age_months, UA_REAL, &age_domain),
               MV_ATTR(length_months, UA_UINT, nullptr),
               MV_ATTR(current_month, UA_REAL, &month_domain))

MV_UNIT_DEFINE(bank_u,
               MV_ATTR(money_account, UA_UINT, nullptr),
               MV_ATTR(loans, UA_OWNED_ARRAY, &loan_domain))

// --- bank_loan_u -------------------------------------------------------------

void bank_loan_u::pay(uint32_t amount, game_log_u* log)
{
    if (log)
        log->add_message("@@ui_loan_repaid@@", LOG_GREY);
    // The addition is done in 64 bits because both operands are 32-bit and their sum could wrap
    // before the limit is applied.
    paid_amount = limit_u32(uint64_t(paid_amount) + amount);
    // An overpayment clears the debt: 300 paid on 200 owed leaves 0, while the paid total still
    // grows by the full 300.
    unpaid_amount = amount < unpaid_amount ? unpaid_amount - amount : 0;
}

double bank_loan_u::get_age_months() const
{
    // The double is finer, but it counts only while it still rounds to the stored float. After a
    // load the float wins, so a caller gets the right age even before the first advance.
    return float(m_age) == age_months ? m_age : double(age_months);
}

bool bank_loan_u::advance(double months)
{
    // The floats the file keeps are the truth when they differ from the doubles' roundings:
    // a loan just read, or changed from outside.
    if (float(m_age) != age_months)
        m_age = age_months;
    if (float(m_month) != current_month)
        m_month = current_month;
    // The sum is kept in double because a tick can be a tiny part of a month, and adding such
    // parts to a float would lose them to rounding.
    m_age += months;
    // Past every term the age stops, within what a save takes back.
    if (m_age > double(BANK_LOAN_AGE_MAX))
        m_age = double(BANK_LOAN_AGE_MAX);
    m_month += months;
    bool completed = false;
    // One call reports one completed month at most, and the fraction restarts at zero: 0.75 plus
    // 0.5 gives 0 and true. The age keeps the whole 0.5, and the bank reckons what is due from the
    // age, so the amount does not depend on this fraction.
    if (m_month >= 1.0) {
        m_month = 0.0;
        completed = true;
    }
    age_months = float(m_age);
    current_month = float(m_month);
    return completed;
}

// --- bank_u ------------------------------------------------------------------

void bank_u::destroy()
{
    // The references go first and the base step last, so the attributes are taken down while the
    // unit itself still stands.
    m_economy.clear();
    m_log.clear();
    m_coin.clear();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

bool bank_u::_call_post_load()
{
    if (!unit_t::_call_post_load())
        return false;
    // Without an owner set this does nothing, so loading before set_owner is harmless.
    show_balance();
    return true;
}

economy_u* bank_u::get_economy() const
{
    return m_economy.get();
}

game_log_u* bank_u::get_log() const
{
    return m_log.get();
}

sound_u* bank_u::get_coin() const
{
    return m_coin.get();
}

void bank_u::set_owner(economy_u* economy, game_log_u* log)
{
    m_economy.set(economy);
    m_log.set(log);
    // The old coin is let go before a new one is made, so a repeated call does not hold two.
    m_coin.clear();
    // The creating function is a pointer that may be unset; the bank then simply stays silent.
    sound_u* coin = _snd_create ? _snd_create(string(COIN_SOUND), 0, COIN_TAG) : nullptr;
    // A sound the owning pointer did not take has no owner, so it must be destroyed here.
    if (coin && !m_coin.set(coin))
        unit_base_t::destroy_unowned(coin);
}

void bank_u::log(const char* text, uint32_t colour) const
{
    if (game_log_u* log = m_log.get())
        log->add_message(text, colour);
}

// A line holding the money text of the amount and of the balance.
void bank_u::log_money(const char* format, uint32_t amount, uint32_t colour) const
{
    // The format needs two %s, the amount first and the balance second. The balance is read from
    // the account, so callers must change the account before they log.
    string_dyn_t<> amount_text, balance_text, line;
    format_money(&amount_text, "$", amount);
    format_money(&balance_text, "$", money_account);
    line.printf(format, amount_text.c_str(), balance_text.c_str());
    log(line.c_str(), colour);
}

void bank_u::show_balance() const
{
    if (economy_u* economy = m_economy.get())
        economy->show_money(money_account);
}

void bank_u::play_coin() const
{
    if (sound_u* coin = m_coin.get())
        coin->play();
}

bool bank_u::single_delivery() const
{
    // With no economy known this is false, so payments then move the balance as in a career.
    const economy_u* economy = m_economy.get();
    return economy && economy->difficulty_level == 0;
}

bool bank_u::deposit(uint32_t amount)
{
    // Tested in 64 bits and before anything changes, so a refused deposit leaves balance, display
    // and log as they were. Callers that must not lose the money make the same test first.
    if (uint64_t(money_account) + amount > UINT32_MAX) {
        error("[bank] A deposit of %u would pass what the account can hold (balance %u); nothing is paid in.", amount,
              money_account);
        return false;
    }
    money_account += amount;
    show_balance();
    log_money("@@ui_bank@@ @@ui_bank_deposit@@ %s. @@ui_bank_current_balance@@ %s", amount, LOG_MONEY);
    play_coin();
    return true;
}

uint32_t bank_u::withdraw(uint32_t amount)
{
    // Returning the full amount tells the caller it was paid, so a loan instalment is still booked
    // although the balance stays the same.
    if (single_delivery())
        return amount;
    // Only the gap is raised. With 2,000 in the account and 5,000 to pay, 3,000 is missing; a
    // garage sold for 5,000 brings the balance to 7,000, and 2,000 remains after the payment.
    if (money_account < amount)
        collect_shortfall(amount - money_account);
    // The balance is compared again rather than the sale's result, since the sales pay straight
    // into the account. Whatever they raised stays there even when it was not enough.
    if (money_account < amount) {
        // The game ends once: a career already over takes nothing more and says so no more.
        economy_u* economy = m_economy.get();
        if (!economy || !economy->is_career_ended()) {
            log("@@ui_game_over_title@@", LOG_ALERT);
            if (economy)
                economy->end_career();
        }
        return 0;
    }
    money_account -= amount;
    show_balance();
    log_money("@@ui_bank@@ @@ui_bank_withdraw@@ %s. @@ui_bank_current_balance@@ %s", amount, LOG_MONEY);
    play_coin();
    return amount;
}

uint32_t bank_u::collateral() const
{
    const economy_u* economy = m_economy.get();
    if (!economy)
        return 0;
    uint64_t sum = 0;
    const vehicle_pound_u* hq = economy->base_hq_pound.get();
    for (unsigned i = 0; i < economy->vehicle_pounds.count(); ++i) {
        vehicle_pound_u* storage = economy->vehicle_pounds.get(i);
        // The same garages are counted here as a forced sale would sell: open, of the garage type
        // and not the headquarters. Keep the two conditions alike, or the credit limit drifts from
        // what can be raised.
        if (!storage || storage == hq || !storage->open ||
            !unit_system_t::inherits_from(storage->get_descriptor(), &vehicle_garage_u::unit_descriptor))
            continue;
        // Each half is an integer division, so an odd price loses its last half: 1,001 counts as
        // 500.
        sum += static_cast<vehicle_garage_u*>(storage)->purchase_price / 2;
    }
    if (const player_u* player = economy->player.get()) {
        // Assigned vehicles count as security too, although a forced sale passes them over.
        for (const owner_array_t<vehicle_u>* list : {&player->trucks, &player->trailers})
            for (unsigned i = 0; i < list->count(); ++i)
                if (const vehicle_u* vehicle = list->get(i))
                    sum += vehicle->get_value() / 2;
    }
    return limit_u32(sum);
}

uint32_t bank_u::credit_limit() const
{
    uint64_t owed = 0;
    for (unsigned i = 0; i < loans.count(); ++i)
        if (const bank_loan_u* loan = loans.get(i))
            owed += loan->unpaid_amount;
    const uint64_t security = collateral();
    // The comparison comes first because the values are unsigned. The result fits 32 bits, as the
    // collateral is already limited to them.
    return security > owed ? uint32_t(security - owed) : 0;
}

float bank_u::next_loan_rate() const
{
    // The number of entries sets the rate: none gives 20, two give 40. The rate is copied into the
    // loan when it is granted, so later loans and repayments do not change it.
    return FIRST_LOAN_RATE + LOAN_RATE_STEP * float(loans.count());
}

uint64_t bank_u::loan_full_amount(uint32_t amount, float rate, uint32_t months)
{
    // Dividing by 1200 turns a yearly percentage into a monthly fraction. For 10,000 at 20 % over
    // 12 months the factor is about 1.2194, so 12,193 is owed.
    const double total = std::trunc(double(amount) * std::pow(1.0 + double(rate) * (1.0 / 1200.0), double(months)));
    // Written as a negation so that a result that is not a number also ends as 0.
    if (!(total > 0.0))
        return 0;
    // Converting a double beyond the 64-bit range is undefined, so such totals are held at the
    // maximum; take_loan then refuses them.
    return total >= 18446744073709551615.0 ? UINT64_MAX : uint64_t(total);
}

bool bank_u::take_loan(uint32_t amount)
{
    // Every refusal is settled before the loan is created, so a refused loan leaves no entry and
    // no money behind.
    if (amount > credit_limit())
        return false;
    const float rate = next_loan_rate();
    if (rate > BANK_LOAN_RATE_MAX) {
        error("[bank] A loan at %g %% would pass the highest rate a loan has; it is not granted.", double(rate));
        return false;
    }
    const uint64_t full = loan_full_amount(amount, rate, BANK_LOAN_MONTHS);
    if (full > UINT32_MAX) {
        error("[bank] A loan of %u would owe more than the bank can book; it is not granted.", amount);
        return false;
    }
    // This repeats the test deposit makes, so the pay-out below cannot be refused once the loan is
    // in the list.
    if (uint64_t(money_account) + amount > UINT32_MAX) {
        error("[bank] A loan of %u would pass what the account can hold (balance %u); it is not granted.", amount,
              money_account);
        return false;
    }
    unit_system_t* system = get_system();
    bank_loan_u* loan = system ? static_cast<bank_loan_u*>(system->create_unit(bank_loan_u::unit_descriptor)) : nullptr;
    if (!loan) {
        error("[bank] No loan could be made.");
        return false;
    }
    loan->initial_amount = amount;
    loan->interest_rate = rate;
    loan->length_months = BANK_LOAN_MONTHS;
    loan->full_initial_amount = loan->unpaid_amount = uint32_t(full);
    // The array grows by an empty place, which then takes ownership of the loan.
    if (!loans.resize(loans.count() + 1) || !loans.last().set(loan)) {
        // An empty last place means the array grew but the loan was not taken, so the place is
        // removed again. If growing failed, the last entry is an older loan and must stay.
        if (loans.count() && !loans.last().raw())
            loans.resize(loans.count() - 1);
        unit_base_t::destroy_unowned(loan);
        error("[bank] No loan could be made.");
        return false;
    }
    log("@@ui_loan_taken@@", LOG_GREY);
    deposit(amount);
    return true;
}

bool bank_u::remove_paid_loan(bank_loan_u* loan)
{
    if (!loan || loan->unpaid_amount != 0)
        return false;
    for (unsigned i = 0; i < loans.count(); ++i) {
        if (loans[i].raw() != loan)
            continue;
        loans[i].clear();
        loans.remove(i);
        return true;
    }
    return false;
}

void bank_u::collect_instalment(bank_loan_u* loan, uint32_t amount)
{
    // A withdrawal of zero would still log a line and sound the coin.
    if (amount == 0)
        return;
    // The result is 0 when the money could not be found, and the debt then stays as it was.
    const uint32_t taken = withdraw(amount);
    if (taken > 0)
        loan->pay(taken, m_log.get());
}

void bank_u::tick(uint32_t ticks)
{
    // A career that has ended collects nothing more: its loans stay as they are.
    const economy_u* economy = m_economy.get();
    if (economy && economy->is_career_ended())
        return;
    // Ticks become game minutes and then months of 40,320 minutes, so 20,160 minutes age a loan by
    // 0.5.
    const double months = double(ticks) / double(TICKS_PER_MINUTE) * (1.0 / double(BANK_MONTH_MINUTES));
    for (unsigned i = 0; i < loans.count();) {
        // Paid loans are removed at the start of a tick, so one cleared below stays listed until
        // the next tick and still counts towards the rate of a new loan.
        bank_loan_u* loan = loans.get(i);
        // A removed loan's place is taken by the next one, which is served next.
        if (loan && remove_paid_loan(loan))
            continue;
        if (!loan) {
            ++i;
            continue;
        }
        if (loan->advance(months)) {
            // Due by now: F less the share of F the loan's real age has reached.
            const double full = loan->full_initial_amount;
            // For 12,193 owed in all, an age of 1.0 gives a share of 1,016, so 11,177 may remain.
            // From an age of 12 on the share reaches the whole sum and nothing may remain.
            const double share = std::trunc(full * loan->get_age_months() * (1.0 / 12.0));
            const double due = share >= full ? 0.0 : full - share;
            // A loan already paid below the amount that may remain is asked for nothing this
            // month. The cast is exact, since both numbers behind it are whole.
            if (due < double(loan->unpaid_amount))
                collect_instalment(loan, loan->unpaid_amount - uint32_t(due));
        }
        // Past the term this is tested on every tick and not just at a month's end; a loan that
        // owes nothing passes through without effect.
        if (double(loan->length_months) < loan->get_age_months())
            collect_instalment(loan, loan->unpaid_amount);
        ++i;
    }
}

bool bank_u::collect_shortfall(uint32_t missing)
{
    log("@@ui_bank@@ @@ui_bank_not_enough_money@@", LOG_ALERT);
    economy_u* economy = m_economy.get();
    // Counted in 64 bits, because the last sale can carry the sum well past the missing amount.
    uint64_t raised = 0;
    string_dyn_t<> name, line;
    if (economy) {
        // Garages first, the headquarters never.
        const vehicle_pound_u* hq = economy->base_hq_pound.get();
        for (unsigned i = 0; i < economy->vehicle_pounds.count() && raised < missing; ++i) {
            vehicle_pound_u* storage = economy->vehicle_pounds.get(i);
            if (!storage || storage == hq || !storage->open ||
                !unit_system_t::inherits_from(storage->get_descriptor(), &vehicle_garage_u::unit_descriptor))
                continue;
            const uint32_t half = static_cast<vehicle_garage_u*>(storage)->purchase_price / 2;
            // A sale whose money the account cannot hold is not made.
            if (uint64_t(money_account) + half > UINT32_MAX)
                continue;
            // The garage is closed before its money is paid in, so it no longer passes the open
            // test and cannot be sold or counted twice.
            storage->close_and_evacuate(*economy);
            storage->city_display_name(&name);
            line.printf("@@ui_bank@@ @@ui_garage_in@@ %s @@ui_garage_sold@@", name.c_str());
            log(line.c_str(), LOG_MONEY);
            deposit(half);
            raised += half;
        }
        // Then trailers and trucks, never those the player drives.
        player_u* player = economy->player.get();
        for (int kind = 0; player && kind < 2 && raised < missing; ++kind) {
            owner_array_t<vehicle_u>& list = kind == 0 ? player->trailers : player->trucks;
            const char* format = kind == 0 ? "@@ui_bank@@ @@ui_trailer@@ %s @@ui_trailer_sold@@"
                                           : "@@ui_bank@@ @@ui_truck@@ %s @@ui_truck_sold@@";
            // Sold vehicles are gathered first and removed after the walk, so the list keeps its
            // order and length while it is indexed.
            ref_array_t<vehicle_u> sold;
            for (unsigned i = 0; i < list.count() && raised < missing; ++i) {
                vehicle_u* vehicle = list.get(i);
                if (!vehicle || vehicle == player->assigned_truck.get() || vehicle == player->assigned_trailer.get() ||
                    vehicle == player->assigned_double_trailer.get())
                    continue;
                const uint32_t half = vehicle->get_value() / 2;
                if (uint64_t(money_account) + half > UINT32_MAX)
                    continue;
                const base_vehicle_data_u* definition = vehicle_definition(vehicle);
                line.printf(format, definition ? definition->name.c_str() : "");
                log(line.c_str(), LOG_GREY);
                deposit(half);
                raised += half;
                sold.append(ref_ptr_t<>(vehicle));
            }
            for (unsigned i = 0; i < sold.count(); ++i) {
                vehicle_u* vehicle = sold.get(i);
                // A reference may have become empty since the sale, so each is tested again.
                if (!vehicle)
                    continue;
                // The vehicle leaves the economy while the player still lists it, and only then
                // leaves the player's list.
                vehicle->remove_from_economy(*economy);
                if (kind == 0)
                    player->remove_trailer(vehicle);
                else
                    player->remove_truck(vehicle);
            }
        }
    }
    if (raised >= missing)
        return true;
    log("@@ui_bank@@ @@ui_bank_execution_failed@@", LOG_ALERT);
    return false;
}

}  // namespace morva
