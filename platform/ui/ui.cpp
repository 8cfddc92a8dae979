#include "platform/ui/ui.h"

namespace eng {

Ui::Ui(World& world) : world_(world) {}
Ui::~Ui() = default;
void Ui::deliverQueued() {}

}  // namespace eng
