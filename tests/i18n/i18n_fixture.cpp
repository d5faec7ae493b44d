/*
 * Builds a label for the tests: one new child node holding both the authored text and its
 * translation key.
 */
#include "i18n_fixture.h"

#include "i18n/local_target.h"

sk::Node* I18nWorld::Label(sk::Node* parent, const std::string& name, const std::string& key,
                           const std::string& authored) {
    sk::Node* n = parent->CreateChild(name);
    n->AddComponent<sk::Text>()->text = authored;
    n->AddComponent<LocalTarget>()->keyCode = key;
    return n;
}
