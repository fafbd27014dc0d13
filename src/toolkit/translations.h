#pragma once

namespace tk {

// French for Qt's own texts ("Oui", "Non", "Annuler", the file boxes), and a French locale.
void InstallFrenchTranslations();

}  // namespace tk
