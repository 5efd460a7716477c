// The right-click menu of a files pane: the entries for the item under the pointer (or none)
// and the pane's selection, each running an action of the files session.
import type { MenuEntry } from '$lib/components/ContextMenu.svelte';
import { siteWebUrl } from '$lib/format';
import { t } from '$lib/i18n/translate.svelte';
import type { Side } from '$lib/types';
import type { FilesSession } from './filesSession.svelte';
import { folderOf, type Item } from './tree';

/** The menu of pane `side` for a right click on `item`, or on no row for null. */
export function filesMenu(files: FilesSession, side: Side, item: Item | null): MenuEntry[] {
  const sel = files.panes[side].selected;
  const single = item && sel.length <= 1 ? item : null;
  const context = single ? folderOf(single) : sel[0] ? folderOf(sel[0]) : '';
  const url = siteWebUrl(files.site, item?.rel ?? '');
  const entries: MenuEntry[] = [];
  if (single && !single.isDir) {
    entries.push({
      label: t('Öffnen'),
      hint: 'Enter',
      action: () => void files.openFile(side, single.rel),
    });
  }
  if (single?.isDir) {
    const open = !!files.panes[side].expanded[single.rel];
    entries.push({
      label: open ? t('Zuklappen') : t('Aufklappen'),
      hint: 'Enter',
      action: () => files.setOpen(side, single.rel, !open),
    });
  }
  entries.push({
    label: t('Im Explorer zeigen'),
    action: () => void files.reveal(item?.rel ?? ''),
  });
  if (url) entries.push({ label: t('Im Browser öffnen'), action: () => void files.openUrl(url) });
  entries.push({ separator: true });
  entries.push({
    label: side === 'local' ? t('Hochladen') : t('Herunterladen'),
    disabled: sel.length === 0,
    action: () => void files.transfer(side, sel),
  });
  entries.push({
    label: context === '' ? t('Gesamte Site synchronisieren') : t('Ordner synchronisieren'),
    hint: context === '' ? undefined : `/${context}`,
    action: () => (files.syncRoot = context),
  });
  entries.push({ separator: true }, ...editEntries(files, side, sel, single, context));
  entries.push({ separator: true });
  entries.push({ label: t('Aktualisieren'), action: () => files.panes[side].reload() });
  return entries;
}

// Copy, paste, new folder, rename and delete.
function editEntries(
  files: FilesSession,
  side: Side,
  sel: Item[],
  single: Item | null,
  context: string,
): MenuEntry[] {
  const clip = files.clip;
  const suffix =
    clip?.side === side ? t('Kopie') : clip?.side === 'local' ? t('hochladen') : t('herunterladen');
  return [
    {
      label: t('Kopieren'),
      hint: 'Ctrl+C',
      disabled: sel.length === 0,
      action: () => files.copy(side, sel),
    },
    {
      label: clip ? `${t('Einfügen')} (${clip.items.length}, ${suffix})` : t('Einfügen'),
      hint: 'Ctrl+V',
      disabled: !clip,
      action: () => void files.paste(side, context),
    },
    { separator: true },
    { label: t('Neuer Ordner'), action: () => void files.newFolder(side, context) },
    {
      label: t('Umbenennen'),
      hint: 'F2',
      disabled: !single,
      action: () => single && void files.rename(side, single),
    },
    {
      label: side === 'local' ? t('Löschen (Papierkorb)') : t('Löschen'),
      hint: t('Entf'),
      danger: true,
      disabled: sel.length === 0,
      action: () => void files.remove(side, sel),
    },
  ];
}
