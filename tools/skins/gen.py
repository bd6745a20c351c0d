import string, sys, os

def rgb(h):
    h = h.lstrip('#'); return tuple(int(h[i:i+2], 16) for i in (0, 2, 4))
def hexc(c): return '#%02x%02x%02x' % tuple(max(0, min(255, round(v))) for v in c)
def mix(a, b, t):
    a, b = rgb(a), rgb(b); return hexc([a[i] + (b[i] - a[i]) * t for i in range(3)])
def lum(h):
    def ch(v):
        v /= 255; return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = rgb(h); return 0.2126 * ch(r) + 0.7152 * ch(g) + 0.0722 * ch(b)
def contrast(a, b):
    la, lb = sorted((lum(a), lum(b)), reverse=True); return (la + 0.05) / (lb + 0.05)

# name, zh, kind, colours
S = [
 dict(n='Silver', zh='银灰', kind='calm light',
      W='#ececec', WT='#1e1e1e', B='#ffffff', BT='#141414', A='#f4f4f4', BTN='#fbfbfb', BTN2='#dcdcdc', BTNT='#1e1e1e',
      BR='#a5a5a5', ACC='#3a6ea5', ACCT='#ffffff', MB='#e0e0e0', MBT='#1e1e1e', TB='#e6e6e6', DIS='#7c7c7c', R=2, BW=1),
 dict(n='Paper', zh='米白', kind='calm light',
      W='#f5efe3', WT='#3b2f22', B='#fffdf8', BT='#2e251b', A='#f9f4ea', BTN='#ebe0cc', BTN2='#ebe0cc', BTNT='#3b2f22',
      BR='#bfae94', ACC='#9c4f2a', ACCT='#ffffff', MB='#ebe2d0', MBT='#3b2f22', TB='#efe7d8', DIS='#8c7c66', R=4, BW=1),
 dict(n='Azure', zh='天青', kind='calm light',
      W='#eaf2fb', WT='#16324f', B='#ffffff', BT='#10243a', A='#f3f8fd', BTN='#ffffff', BTN2='#dbe8f6', BTNT='#16324f',
      BR='#9dbad8', ACC='#2a6fb8', ACCT='#ffffff', MB='#2a64a6', MBT='#ffffff', TB='#dce9f7', DIS='#6f86a0', R=4, BW=1),
 dict(n='Mint', zh='薄荷', kind='bright light',
      W='#e6f7ee', WT='#123a28', B='#ffffff', BT='#0e2e20', A='#f1fbf5', BTN='#c9f0da', BTN2='#c9f0da', BTNT='#0f3322',
      BR='#6cc497', ACC='#15834f', ACCT='#ffffff', MB='#15834f', MBT='#ffffff', TB='#d3f3e1', DIS='#5e8a74', R=8, BW=1),
 dict(n='Tangerine', zh='橘橙', kind='bright light',
      W='#fff3e4', WT='#4a2808', B='#ffffff', BT='#3a1f06', A='#fff8ef', BTN='#ffd9a8', BTN2='#ffc27a', BTNT='#3d2106',
      BR='#e39a4a', ACC='#b35200', ACCT='#ffffff', MB='#b35200', MBT='#ffffff', TB='#ffe6c7', DIS='#9a7a5a', R=6, BW=1),
 dict(n='Sakura', zh='樱粉', kind='bright light',
      W='#fdeef4', WT='#4a1530', B='#ffffff', BT='#3a1026', A='#fef6f9', BTN='#fbd3e3', BTN2='#fbd3e3', BTNT='#4a1530',
      BR='#e28db0', ACC='#c2255c', ACCT='#ffffff', MB='#c2255c', MBT='#ffffff', TB='#fadbe7', DIS='#9c6f83', R=10, BW=1),
 dict(n='Lavender', zh='薰衣草', kind='calm light',
      W='#f0edf8', WT='#2c2447', B='#ffffff', BT='#221c38', A='#f7f5fc', BTN='#ffffff', BTN2='#e3ddf4', BTNT='#2c2447',
      BR='#b0a5d6', ACC='#5f4bb0', ACCT='#ffffff', MB='#e0d9f3', MBT='#2c2447', TB='#e8e3f6', DIS='#81799c', R=5, BW=1),
 dict(n='Celadon', zh='青瓷', kind='calm light',
      W='#e5f1ef', WT='#163a35', B='#fbfefd', BT='#102d29', A='#eff8f6', BTN='#d2e8e4', BTN2='#d2e8e4', BTNT='#163a35',
      BR='#8dbdb5', ACC='#1c6f63', ACCT='#ffffff', MB='#1c6f63', MBT='#ffffff', TB='#d8ebe7', DIS='#67867f', R=0, BW=1),
 dict(n='Sand', zh='沙金', kind='warm light',
      W='#f5eed8', WT='#3b300e', B='#fffcf1', BT='#2e2609', A='#faf5e6', BTN='#fff8e0', BTN2='#e8d9a6', BTNT='#3b300e',
      BR='#c4ab5e', ACC='#7d5d00', ACCT='#ffffff', MB='#dcc785', MBT='#2e2609', TB='#ece0b8', DIS='#8f8260', R=3, BW=1),
 dict(n='Graphite', zh='石墨', kind='calm dark',
      W='#2b2d30', WT='#e3e5e8', B='#1e1f22', BT='#ebedf0', A='#26282b', BTN='#3c3f43', BTN2='#34373a', BTNT='#e8eaed',
      BR='#55595e', ACC='#3572bd', ACCT='#ffffff', MB='#232427', MBT='#e3e5e8', TB='#27292c', DIS='#8d9197', R=3, BW=1),
 dict(n='Midnight', zh='午夜蓝', kind='calm dark',
      W='#1a2332', WT='#dbe5f4', B='#111824', BT='#e4ecf8', A='#161e2c', BTN='#26334a', BTN2='#26334a', BTNT='#e1eaf7',
      BR='#3b4d6b', ACC='#2f6bd0', ACCT='#ffffff', MB='#121926', MBT='#dbe5f4', TB='#151d2b', DIS='#8393ad', R=6, BW=1),
 dict(n='Forest', zh='墨绿', kind='dark',
      W='#1e2a23', WT='#dbeee2', B='#152019', BT='#e3f3e8', A='#1a251e', BTN='#2d4034', BTN2='#26372c', BTNT='#e0f1e6',
      BR='#46614f', ACC='#4cc27b', ACCT='#06150c', MB='#17211b', MBT='#bfe8cf', TB='#1a251f', DIS='#86a291', R=4, BW=1),
 dict(n='Claret', zh='酒红', kind='dark',
      W='#2d1b21', WT='#f3dfe5', B='#21131a', BT='#f8e8ed', A='#28171d', BTN='#47262f', BTN2='#3d2029', BTNT='#f6e3e9',
      BR='#6a3a48', ACC='#b93a5c', ACCT='#ffffff', MB='#3b1f28', MBT='#f3dfe5', TB='#331e25', DIS='#a88893', R=2, BW=1),
 dict(n='Neon', zh='霓虹', kind='bright dark',
      W='#15131f', WT='#f1edff', B='#0c0a13', BT='#f5f2ff', A='#13111c', BTN='#221e33', BTN2='#221e33', BTNT='#3ee8ff',
      BR='#6f4fd8', ACC='#ff3ea5', ACCT='#14000b', MB='#0e0c16', MBT='#3ee8ff', TB='#1b1828', DIS='#8e86ad', R=8, BW=1),
 dict(n='Contrast', zh='高对比', kind='bright dark',
      W='#000000', WT='#ffffff', B='#000000', BT='#ffffff', A='#141414', BTN='#000000', BTN2='#000000', BTNT='#ffff00',
      BR='#ffffff', ACC='#ffd600', ACCT='#000000', MB='#000000', MBT='#ffff00', TB='#000000', DIS='#b0b0b0', R=0, BW=2),
]

T = string.Template(open(os.path.join(os.path.dirname(__file__), 'template.qss')).read())
out = sys.argv[1]
bad = []
for i, s in enumerate(S, 1):
    d = dict(s)
    dark = lum(s['W']) < 0.2
    d['BTNBG'] = s['BTN'] if s['BTN'] == s['BTN2'] else 'qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %s, stop:1 %s)' % (s['BTN'], s['BTN2'])
    d['BTNH'] = mix(s['BTN'], s['ACC'], 0.18)
    d['BTNP'] = mix(s['BTN'], s['ACC'], 0.35)
    d['MENUSEL'] = s['ACC']
    d['MBSEL'] = next(c for c in (mix(s['MB'], s['MBT'], 0.2), mix(s['MB'], '#000000', 0.3), mix(s['MB'], '#ffffff', 0.3), s['ACC'])
                      if contrast(c, s['MBT']) >= 4.5)
    d['SCROLL'] = mix(s['W'], s['WT'], 0.35)
    d['SCROLLH'] = mix(s['W'], s['ACC'], 0.7)
    d['TIPBG'] = mix(s['B'], s['ACC'], 0.12)
    d['GROUPBR'] = mix(s['BR'], s['W'], 0.3)
    d['R2'] = s['R'] * 2 if s['R'] else 0
    d['RS'] = min(s['R'], 4)
    d['NUM'] = '%d' % i
    d['IND'] = next(c for c in (s['BR'], mix(s['BR'], s['WT'], 0.25), mix(s['BR'], s['WT'], 0.5), mix(s['BR'], s['WT'], 0.75)) if contrast(c, s['W']) >= 3 and contrast(c, s['B']) >= 3)
    d['ARROW'] = 'light' if lum(s['BT']) > 0.5 else 'dark'
    d['CHK'] = 'light' if lum(s['ACCT']) > 0.5 else 'dark'
    d['KIND'] = s['kind']
    for a, b, what, need in [('WT', 'W', 'text', 7), ('BT', 'B', 'edit', 7), ('BTNT', 'BTN', 'button', 4.5), ('BTNT', 'BTN2', 'button2', 4.5),
                             ('BTNT', 'BTNH', 'hover', 4.5), ('BTNT', 'BTNP', 'pressed', 4.0),
                             ('ACCT', 'ACC', 'selection', 4.5), ('MBT', 'MB', 'menubar', 4.5), ('MBT', 'MBSEL', 'menubar sel', 4.0),
                             ('DIS', 'W', 'disabled', 2.8), ('WT', 'TB', 'toolbar', 7), ('WT', 'TIPBG', 'tip', 7)]:
        c = contrast(d[a], d[b])
        if c < need: bad.append('%d %s %s %.2f' % (i, s['n'], what, c))
    with open(os.path.join(out, 'skin%02d.qss' % i), 'w') as f:
        f.write(T.substitute(d))
print('\n'.join(bad) or 'contrast ok')
# C++ palette table rows
for i, s in enumerate(S, 1):
    link = next(c for c in (s['ACC'], mix(s['ACC'], s['WT'], 0.3), mix(s['ACC'], s['WT'], 0.5), mix(s['ACC'], s['WT'], 0.7)) if contrast(c, s['W']) >= 4.5)
    cols = [s[k] for k in ('W', 'WT', 'B', 'A', 'BT', 'BTN', 'BTNT', 'ACC', 'ACCT', 'DIS')] + [link]
    print('    {%s}, // %d %s' % (', '.join('0x' + c[1:] for c in cols), i, s['zh']))
