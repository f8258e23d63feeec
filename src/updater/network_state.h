#pragma once

// Whether the computer has a network connection: NetworkManager's connectivity over D-Bus when it
// answers, otherwise assumed connected (a system without NetworkManager may well be online).
namespace sonavo::updater {

bool NetworkConnected();

} // namespace sonavo::updater
