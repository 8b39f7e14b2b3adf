/*
 * Looks services up by type code or picture name in one fixed table, and prices them per
 * points-account series. The table is built once, on first use. Every lookup scans it in order, so
 * the first row with a matching code or picture wins.
 */
#include "ServiceTable.h"

namespace sim {

const std::vector<ServiceTable::Service>& ServiceTable::all()
{
    static const std::vector<Service> services = {
        {"81", "洗车(小车)", "0", "wash_small", 3050, 3300},
        {"3000", "洗车(大车)", "1", "wash_big", 3800, 4000},
        {"82", "普通打蜡(小车)", "0", "wax_small", 9500, 12500},
        {"3020", "普通打蜡(大车)", "1", "wax_big", 11500, 14500},
        {"3023", "机器抛光(小车)", "0", "polish_small", 33800, 33800},
        {"3024", "机器抛光(大车)", "1", "polish_big", 42800, 42800},
        {"3021", "汽车桑拿", "2", "sauna", 11800, -1},
        {"4102", "臭氧杀菌", "2", "ozone", -1, 11800},
    };
    return services;
}

const ServiceTable::Service* ServiceTable::find(std::string_view code)
{
    for (const auto& service : all())
        if (code == service.code)
            return &service;
    return nullptr;
}

std::optional<std::int64_t> ServiceTable::price(std::string_view series, std::string_view code)
{
    const Service* service = find(code);
    if (!service)
        return std::nullopt;
    // Any series other than "1011" and "1012" yields -1 and so no price, the same as a service not
    // offered to that series. For example, code "3021" asked for under "1012" gives nothing.
    const std::int64_t p = series == "1011" ? service->price1011
                         : series == "1012" ? service->price1012
                                            : -1;
    if (p < 0)
        return std::nullopt;
    return p;
}

bool ServiceTable::isImage(std::string_view name)
{
    for (const auto& service : all())
        if (name == service.image)
            return true;
    return false;
}

} // namespace sim
