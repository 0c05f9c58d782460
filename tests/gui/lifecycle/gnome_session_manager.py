'''A GNOME session manager for tests (python3-dbusmock template)

Clients register (one client object, which the test makes emit QueryEndSession and the
other ClientPrivate signals through the mock interface), inhibit and uninhibit; IsInhibited
tells whether any inhibitor of the given flags is held.
'''

import dbus

BUS_NAME = 'org.gnome.SessionManager'
MAIN_OBJ = '/org/gnome/SessionManager'
MAIN_IFACE = 'org.gnome.SessionManager'
SYSTEM_BUS = False

CLIENT_PATH = '/org/gnome/SessionManager/Client1'
CLIENT_IFACE = 'org.gnome.SessionManager.ClientPrivate'


def load(mock, parameters):
    mock.inhibitors = {}
    mock.next_cookie = 1
    mock.AddMethods(MAIN_IFACE, [
        ('RegisterClient', 'ss', 'o', f'ret = dbus.ObjectPath("{CLIENT_PATH}")'),
        ('UnregisterClient', 'o', '', ''),
        ('Inhibit', 'susu', 'u',
         'ret = dbus.UInt32(self.next_cookie)\n'
         'self.inhibitors[int(ret)] = int(args[3])\n'
         'self.next_cookie += 1'),
        ('Uninhibit', 'u', '', 'self.inhibitors.pop(int(args[0]), None)'),
        ('IsInhibited', 'u', 'b',
         'ret = False\n'
         'for held in self.inhibitors.values():\n'
         '    ret = ret or bool(held & int(args[0]))'),
    ])
    mock.AddObject(CLIENT_PATH, CLIENT_IFACE, {}, [('EndSessionResponse', 'bs', '', '')])
