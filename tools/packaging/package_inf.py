"""The package INF of a release: the sections the program runs, in the order it
expects, with the release's files, names, Start-menu items and settings key;
CR LF line ends, padded with comment lines to the exact length that the program
cuts out of the package."""
from collections import namedtuple

from layout import (CABINET_FILE_NAME, DESTINATION_DIRID, INF_SIZE, INSTALL_SECTION, INSTALLATION_NAME,
                    UNINSTALL_KEY, UNINSTALL_SECTION, UNINSTALL_STRING_VALUE, UNINSTALLER_FILE_NAME)

LINE_WIDTH = 78          # a padding line, CR LF included
SHORTEST_PADDING = 3     # ";" CR LF
GROUP_LINE = 'setup.ini, progman.groups,,"group42=Velmora"'
DESTINATION = f"%{DESTINATION_DIRID}%"
# Characters with a meaning of their own in an unquoted INF field.
INF_SPECIAL = ';,="%'

# files: the payload's names in list order; shortcuts: (title, file) pairs in menu
# order; settings_key: the key below HKEY_CURRENT_USER that removal deletes, or None;
# version and publisher: the entry's DisplayVersion and Publisher, or None for none;
# size_kb: what the installation takes on disk, for the entry's EstimatedSize.
Release = namedtuple("Release", "files display_name shortcuts settings_key version publisher size_kb",
                     defaults=(None, None, 0))

# The entry's key, written once in [Strings]: every line of the entry names it, and
# the INF has room for few such lines at its full length.
ENTRY_KEY = "%Entry%"
REG_DWORD = "0x10001"


class InfTooLong(ValueError):
    def __init__(self, size, over, name_length, names_that_fit):
        super().__init__(f"the package INF would be {size} bytes, {over} over its {INF_SIZE}; "
                         f"about {names_that_fit} names of {name_length} characters fit")
        self.names_that_fit = names_that_fit


def escaped(text):
    """text for the inside of a quoted INF string: a quote is written twice, and
    %% keeps a percent sign from being read as the start of a substitution."""
    return text.replace('"', '""').replace("%", "%%")


def quoted(text):
    return '"' + escaped(text) + '"'


def field(text):
    """text as an INF field: bare where the INF would read it back unchanged."""
    bare = text == text.strip(" \t") and not text.startswith("[") and \
        not any(char in text for char in INF_SPECIAL)
    return text if bare else quoted(text)


def menu_item(title, name):
    """The setup.ini entry that adds one Start-menu item for the installed file
    name: "title", "command",,, and the installation's name, quoted for the INF."""
    return f'"""{escaped(title)}"", ""{DESTINATION}\\{escaped(name)}"",,, {INSTALLATION_NAME}"'


def menu_removal(title):
    """The setup.ini entry that removes the item: its title alone."""
    return f'"""{escaped(title)}"""'


def icon_file(release):
    """The entry's icon: the first Start-menu item's program, else the uninstaller,
    which carries the setup icon; either is in place while the entry is."""
    programs = [name for _, name in release.shortcuts if name.lower().endswith(".exe")]
    return programs[0] if programs else UNINSTALLER_FILE_NAME


def entry_lines(release):
    """The values of the entry in the list of installed programs that deployment
    tools read: the quoted uninstaller for a person and with /S for no one, the
    version and publisher they match upgrades by, the folder, icon and size."""
    uninstaller = f"{DESTINATION}\\{UNINSTALLER_FILE_NAME}"
    values = [
        ("DisplayName", "", quoted(release.display_name)),
        # Quoted: the list of installed programs runs the value as a command line, and
        # a folder with blanks and no short form would otherwise start a program named
        # after its first word ("C:\My Apps\..." starts C:\My.exe).
        (UNINSTALL_STRING_VALUE, "", f'"""{uninstaller}"""'),
        ("QuietUninstallString", "", f'"""{uninstaller}"" /S"'),
        ("DisplayVersion", "", release.version and quoted(release.version)),
        ("Publisher", "", release.publisher and quoted(release.publisher)),
        ("InstallLocation", "", f'"{DESTINATION}"'),
        ("DisplayIcon", "", f'"{DESTINATION}\\{escaped(icon_file(release))}"'),
        ("EstimatedSize", REG_DWORD, str(release.size_kb)),
        ("NoModify", REG_DWORD, "1"),
        ("NoRepair", REG_DWORD, "1"),
    ]
    return [f'HKLM,{ENTRY_KEY},"{name}",{flags},{value}' for name, flags, value in values if value]


def sections(release):
    """The INF's lines, without line ends; an empty string is an empty line."""
    names = [field(name) for name in release.files]
    # A group without items would be made empty and never removed.
    group = [GROUP_LINE] if release.shortcuts else []
    del_reg = ["HKLM," + ENTRY_KEY]
    if release.settings_key is not None:
        del_reg.append("HKCU," + field(release.settings_key))
    section = INSTALLATION_NAME + "."
    return [
        "; DO NOT DELETE THIS FILE",
        "; IT IS NEEDED FOR UNINSTALL",
        "",
        "[Version]",
        'Signature="$CHICAGO$"',
        "",
        f"[{INSTALL_SECTION}]",
        f"CopyFiles={section}CopyFiles",
        f"UpdateInis={section}Links",
        f"AddReg={section}AddRegEntries",
        "",
        f"[{UNINSTALL_SECTION}]",
        f"DelFiles={section}CopyFiles",
        f"UpdateInis={section}Links.Remove",
        f"DelReg={section}DelRegEntries",
        "",
        f"[{section}CopyFiles]",
        *names,
        "Install.inf",
        UNINSTALLER_FILE_NAME,
        "",
        "[SourceDisksNames]",
        f"42={quoted(release.display_name)},{CABINET_FILE_NAME},,",
        "",
        "[SourceDisksFiles]",
        *[f"{name}=42" for name in names],
        "Install.inf=42",
        "",
        "[DestinationDirs]",
        f"{section}CopyFiles={DESTINATION_DIRID},",
        "",
        f"[{section}AddRegEntries]",
        *entry_lines(release),
        "",
        f"[{section}DelRegEntries]",
        *del_reg,
        "",
        f"[{section}Links]",
        *group,
        *[f"setup.ini, group42,,{menu_item(title, name)}" for title, name in release.shortcuts],
        "",
        f"[{section}Links.Remove]",
        *group,
        *[f"setup.ini, group42,,{menu_removal(title)}" for title, _ in release.shortcuts],
        "",
        "[Strings]",
        f'{ENTRY_KEY.strip("%")}="{UNINSTALL_KEY}"',
    ]


def padding_lines(count):
    """Comment lines of exactly count bytes in all; each is ';', blanks, CR LF."""
    lines = []
    while count:
        width = min(count, LINE_WIDTH)
        if 0 < count - width < SHORTEST_PADDING:  # leave room for a last line of ';' CR LF
            width -= SHORTEST_PADDING
        lines.append(b";" + b" " * (width - SHORTEST_PADDING) + b"\r\n")
        count -= width
    return b"".join(lines)


def encode(lines):
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def fill(lines, size):
    """The lines made exactly size bytes long. One or two bytes short are too few
    for a comment line of their own: the last empty lines become ";" instead."""
    room = size - len(encode(lines))
    if room < SHORTEST_PADDING:
        empty = [index for index, line in enumerate(lines) if line == ""]
        lines = list(lines)
        for index in empty[len(empty) - room:]:
            lines[index] = ";"
        return encode(lines)
    return encode(lines) + padding_lines(room)


def names_that_fit(release, name_length):
    """About how many payload names of name_length characters the INF has room
    for beside the rest of this release: each takes a line in two sections."""
    free = INF_SIZE - len(encode(sections(release._replace(files=[]))))
    return max(0, free // (2 * (name_length + len("\r\n")) + len("=42")))


def package_inf(release, size=INF_SIZE):
    """The INF bytes, exactly size long; InfTooLong when the release needs more."""
    lines = sections(release)
    length = len(encode(lines))
    if length > size:
        average = round(sum(map(len, release.files)) / max(1, len(release.files)))
        raise InfTooLong(length, length - size, average, names_that_fit(release, average))
    return fill(lines, size)
