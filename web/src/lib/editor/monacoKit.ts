// The Monaco kit with its workers, built by Vite and served from the embedded assets. Only the
// editor view loads this module, on demand, so the kit never delays the first render.
import * as monaco from 'monaco-editor';
import EditorWorker from 'monaco-editor/editor/editor.worker?worker';
import JsonWorker from 'monaco-editor/language/json/json.worker?worker';
import CssWorker from 'monaco-editor/language/css/css.worker?worker';
import HtmlWorker from 'monaco-editor/language/html/html.worker?worker';
import TsWorker from 'monaco-editor/language/typescript/ts.worker?worker';

export type Monaco = typeof monaco;

const WORKERS: Record<string, () => Worker> = {
  json: () => new JsonWorker(),
  css: () => new CssWorker(),
  scss: () => new CssWorker(),
  less: () => new CssWorker(),
  html: () => new HtmlWorker(),
  handlebars: () => new HtmlWorker(),
  razor: () => new HtmlWorker(),
  typescript: () => new TsWorker(),
  javascript: () => new TsWorker(),
};

self.MonacoEnvironment = {
  getWorker: (_id: string, label: string) => (WORKERS[label] ?? (() => new EditorWorker()))(),
};

const TAB_STOPS = 'input, textarea, [tabindex], [role="button"], [role="checkbox"]';
const FIXED = 'skTabFix';

/**
 * Keeps the hidden find widget's controls out of the tab order: while it is hidden each
 * control's tab index is -1 (the earlier value kept on the element), and shown again they
 * get their own back. Applied once per widget.
 */
function fixFindWidgetTabOrder(widget: HTMLElement) {
  if (widget.dataset[FIXED]) return;
  widget.dataset[FIXED] = '1';
  const apply = () => {
    const visible = widget.classList.contains('visible');
    for (const el of widget.querySelectorAll<HTMLElement>(TAB_STOPS)) {
      if (!visible && !('skTab' in el.dataset)) {
        el.dataset.skTab = el.getAttribute('tabindex') ?? '';
        el.tabIndex = -1;
      } else if (visible && 'skTab' in el.dataset) {
        const old = el.dataset.skTab;
        if (old === '') el.removeAttribute('tabindex');
        else el.setAttribute('tabindex', old!);
        delete el.dataset.skTab;
      }
    }
  };
  new MutationObserver(apply).observe(widget, { attributes: true, attributeFilter: ['class'] });
  apply();
}

/** Watches `root` for the find widget, which the kit creates when it is first opened. */
export function watchFindWidget(root: HTMLElement): () => void {
  const look = () =>
    root.querySelectorAll<HTMLElement>('.find-widget').forEach(fixFindWidgetTabOrder);
  const observer = new MutationObserver(look);
  observer.observe(root, { childList: true, subtree: true });
  look();
  return () => observer.disconnect();
}

export { monaco };
