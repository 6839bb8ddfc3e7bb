#pragma once
// Registers the shop overview, orders, member import, items and settings pages with the main window.
namespace vantora {

void RegisterShopPages();

} // namespace vantora
