/*
 * Sorts Qt key codes into the remote's actions; isOkOrSpace builds on isOk and isOk on isEnter, so
 * widening one widens those above it.
 */
#include "ui/kit/widgets/tv_keys.h"

#include <Qt>

namespace TvKeys {

bool isOk(int key)
{
    return key == Qt::Key_Select || isEnter(key);
}

bool isEnter(int key)
{
    return key == Qt::Key_Enter || key == Qt::Key_Return;
}

bool isOkOrSpace(int key)
{
    return isOk(key) || key == Qt::Key_Space;
}

bool isBack(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Back;
}

bool isMenu(int key)
{
    return key == Qt::Key_Menu || key == Qt::Key_F10;
}

} // namespace TvKeys
