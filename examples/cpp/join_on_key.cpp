// Joins two files on their first field with two readers at once: the
// orders and the shipments, both sorted by order id, read side by side in
// one pass (a merge join), through the C++ face of Lintrow.
//   join_on_key ORDERS.csv SHIPMENTS.csv
// Prints, per carrier, the orders it shipped, their parcels and revenue.
#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

#include "lintrow.hpp"

namespace {

// A data row: its first field looks like an order id (a header, a comment,
// the summary and an empty line do not).
bool is_order(const lintrow::Row& row) { return row.size() > 1 && row[0].size() == 6 && row[0][0] == 'A'; }

// Moves `reader` to its next order row; false at its end.
bool next_order(lintrow::Reader& reader) {
    while (reader.next()) {
        if (is_order(reader.row())) return true;
    }
    return false;
}

long cents(std::string_view amount) {
    long whole = 0;
    long fraction = 0;
    const std::size_t dot = amount.find('.');
    std::from_chars(amount.data(), amount.data() + amount.substr(0, dot).size(), whole);
    if (dot != std::string_view::npos) std::from_chars(amount.data() + dot + 1, amount.data() + amount.size(), fraction);
    return whole * 100 + fraction;
}

struct Totals {
    int orders = 0;
    int parcels = 0;
    long revenue_cents = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: join_on_key ORDERS.csv SHIPMENTS.csv\n");
        return 2;
    }
    try {
        // Whole lines: an order with a long note still has its fields.
        const lintrow::Options options{',', true};
        lintrow::Reader orders(argv[1], options);
        lintrow::Reader shipments(argv[2], options);
        std::map<std::string, Totals> by_carrier;
        bool more_orders = next_order(orders);
        bool more_shipments = next_order(shipments);
        while (more_orders && more_shipments) {
            const std::string_view order_id = orders.row()[0];
            const std::string_view shipped_id = shipments.row()[0];
            if (order_id < shipped_id) {
                more_orders = next_order(orders);
            } else if (shipped_id < order_id) {
                more_shipments = next_order(shipments);
            } else {
                Totals& totals = by_carrier[std::string(shipments.row()[1])];
                totals.orders += 1;
                totals.parcels += std::stoi(std::string(shipments.row()[2]));
                totals.revenue_cents += cents(orders.row()[7]);
                more_orders = next_order(orders);
                more_shipments = next_order(shipments);
            }
        }
        std::printf("%-12s %6s %7s %10s\n", "carrier", "orders", "parcels", "revenue");
        for (const auto& [carrier, totals] : by_carrier) {
            std::printf("%-12s %6d %7d %7ld.%02ld\n", carrier.c_str(), totals.orders, totals.parcels,
                        totals.revenue_cents / 100, totals.revenue_cents % 100);
        }
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "join_on_key: %s\n", error.what());
        return 1;
    }
    return 0;
}
