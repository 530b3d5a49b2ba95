#!/usr/bin/env bash
# Fails when a file of app/ includes a header of a layer above its own:
#   app/platform and app/models include nothing from services/, state/ or ui/;
#   app/services/{sources,guide,storage,settings,recording,signin,playback} include nothing from ui/ or
#   state/;
#   the core (app/platform but its media/ folder, app/models, app/services but playback/) includes
#   nothing of the media library (platform/media/, services/playback/);
#   app/state includes nothing from ui/ but the theme it sets (ui/kit/theme/n3.h);
#   app/ui/kit includes nothing of the screens (ui/screens/);
#   the Live TV views (ui/screens/live/cascade, list, simple) include nothing of each other, and
#   what they share (ui/screens/live/shared) nothing of any of them.
set -euo pipefail
cd "$(dirname "$0")/../app"

status=0

# check [--allow <allowed include, an extended regular expression>] <forbidden include prefixes, an
# extended regular expression> <find arguments naming the files>
check() {
    local allowed='^$'
    if [ "$1" = --allow ]; then
        allowed=$2
        shift 2
    fi
    local pattern=$1
    shift
    local found
    found=$(find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null \
        | xargs -0 -r grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)" \
        | grep -vE "#[[:space:]]*include[[:space:]]*\"($allowed)\"" || true)
    if [ -n "$found" ]; then
        echo "$found" | sed 's#^#app/#'
        status=1
    fi
}

check 'services/|state/|ui/' platform models
check 'ui/|state/' services/sources services/guide services/storage services/settings services/recording services/signin \
    services/playback
check 'platform/media/|services/playback/' platform models services -not -path 'platform/media/*' \
    -not -path 'services/playback/*'
check --allow 'ui/kit/theme/n3\.h' 'ui/' state
check 'ui/screens/' ui/kit
check 'ui/screens/live/(list|simple)/' ui/screens/live/cascade
check 'ui/screens/live/(cascade|simple)/' ui/screens/live/list
check 'ui/screens/live/(cascade|list)/' ui/screens/live/simple
check 'ui/screens/live/(cascade|list|simple)/' ui/screens/live/shared

if [ $status -ne 0 ]; then
    echo "check-layering: the includes above reach into a higher layer" >&2
fi
exit $status
