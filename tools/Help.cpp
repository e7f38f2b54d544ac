// The texts of caldrin-admin's usage and of the manual pages (see Help.h).
#include "tools/Help.h"

#include "storage/ServerSettings.h"

#include <sstream>

namespace caldrin::admin {
namespace {

const char kPasswordRules[] =
    "A senha tem de 1 a 10 caracteres (o limite da tela de login); as letras são gravadas em "
    "maiúsculas, como a tela de login as digita (senha e SENHA são a mesma senha).";

const std::vector<HelpEntry> homeEnvironment = {
    {"CALDRIN_HOME",
     "A pasta do CALDRIN. Sem ela: a linha home= de /etc/caldrin/caldrin.conf (a mesa de todos "
     "os operadores, /var/lib/caldrin, numa instalação pelo pacote); sem esse arquivo, "
     "$XDG_DATA_HOME/caldrin (normalmente ~/.local/share/caldrin), a pasta de uma só conta."},
    {"CALDRIN_CONF",
     "Outro arquivo no lugar de /etc/caldrin/caldrin.conf (uma segunda mesa no mesmo "
     "computador, os testes)."},
};

const std::vector<HelpEntry> homeFiles = {
    {"BD/Caldrin.db", "o banco de dados da mesa (SQLite)."},
    {"BD/conexao.conf",
     "quando existe, o texto de conexão do libpq do servidor PostgreSQL onde fica o banco da "
     "mesa (nunca a senha: ela fica no ~/.pgpass); o BD/Caldrin.db então não é usado."},
    {"BD/TORVA.mde", "o programa de cópia de segurança externo, opcional."},
    {"BD/Caldrin.db.lock",
     "a trava que cada programa aberto segura; caldrin-admin restore a consulta."},
    {"Backup/", "as cópias de segurança (caldrin-admin backup e o menu Arquivo / BackUp)."},
    {"Medias/", "os vídeos, sons e a imagem de fundo do programa."},
    {"Logs/caldrin.log", "as falhas que o programa mostrou, com o texto técnico, para o "
                         "administrador (girado por tamanho)."},
    {"Ajuda.ppsm", "o documento de ajuda, opcional."},
};

} // namespace

const HelpPage &adminHelp()
{
    static const HelpPage page = [] {
        HelpPage p;
        p.name = "caldrin-admin";
        p.purpose = "prepara e mantém a pasta e o banco de dados do CALDRIN";
        p.synopsis = {"caldrin-admin SUBCOMANDO [OPÇÕES]", "caldrin-admin --help",
                      "caldrin-admin --version"};
        p.description =
            "caldrin-admin cria a pasta do CALDRIN com o seu banco de dados, preenche um banco "
            "com dados de demonstração, verifica um banco existente e o leva à versão do esquema "
            "do programa, grava e restaura cópias de segurança. Toda opção leva um valor, como "
            "--home PASTA ou --home=PASTA, menos as chaves sem valor: --documents de check, "
            "--verify de audit, --verificar-tudo e --sem-criptografia de backup.";
        p.commands = {
            {"init",
             "[--home PASTA] [--login L --name N --department D] [--server CONEXÃO]",
             "cria a pasta, o banco de dados, copia as mídias e grava o primeiro operador\n"
             "(acesso AVANÇADO); a senha vem de CALDRIN_ADMIN_PASSWORD ou é digitada duas vezes.",
             "Cria a pasta do CALDRIN (BD/, Medias/, Backup/, Logs/), privada ao grupo dos "
             "operadores (pastas 0770, arquivos 0660), um banco de dados novo, copia os arquivos "
             "de mídia e grava o primeiro operador com o acesso \"AVANÇADO\". As opções não dadas "
             "são perguntadas no terminal; a senha é digitada duas vezes sem eco, ou tirada da "
             "variável CALDRIN_ADMIN_PASSWORD. Não existe senha embutida. Um banco de dados "
             "existente nunca é tocado.\n\n" +
                 std::string(kPasswordRules) +
                 " No terminal, uma senha recusada ou uma confirmação diferente faz a pergunta "
                 "de novo.\n\n"
                 "Numa mesa instalada pelo pacote, sudo caldrin-admin init cria a mesa em "
                 "/var/lib/caldrin (a pasta de /etc/caldrin/caldrin.conf), do grupo caldrin; os "
                 "operadores entram no grupo com adduser NOME caldrin.\n\n"
                 "Com --server, o servidor é conferido antes de qualquer pasta ser criada: um "
                 "banco que já tem as tabelas do CALDRIN é recusado (para mais uma estação de uma "
                 "mesa existente use join) e nada fica para trás.",
             {{"--home PASTA", "a pasta do CALDRIN (sem ela: CALDRIN_HOME ou a pasta padrão)."},
              {"--login L", "o login do primeiro operador (até 15 caracteres)."},
              {"--name N", "o nome do primeiro operador (até 50 caracteres)."},
              {"--department D", "o departamento do primeiro operador (até 40 caracteres)."},
              {"--server CONEXÃO",
               "o banco fica num servidor PostgreSQL (um banco vazio), dado por um texto de "
               "conexão do libpq sem senha (host=... dbname=... user=...); a pasta recebe "
               "BD/conexao.conf e a senha fica no arquivo de senhas do PostgreSQL (~/.pgpass)."}}},
            {"join",
             "--server CONEXÃO [--home PASTA]",
             "liga esta estação a uma mesa cujo banco já está num servidor PostgreSQL:\n"
             "confere o banco, grava BD/conexao.conf e copia as mídias.",
             "Prepara a pasta do CALDRIN de mais uma estação de uma mesa cujo banco de dados já "
             "fica num servidor PostgreSQL (feito com init --server ou copy). Primeiro confere "
             "que o servidor tem um banco do CALDRIN da versão deste programa; um banco vazio, "
             "de outro programa ou de outra versão é recusado sem criar nada. Depois cria a "
             "pasta (BD/, Medias/, Backup/, Logs/, privadas ao grupo), grava BD/conexao.conf, "
             "copia as mídias e mostra o que fez. Uma pasta que já tem banco de dados ou "
             "configuração de conexão não é alterada.",
             {{"--server CONEXÃO",
               "o texto de conexão do libpq do servidor da mesa, sem senha (a senha fica no "
               "~/.pgpass de cada conta, modo 0600)."},
              {"--home PASTA", "a pasta do CALDRIN (sem ela: CALDRIN_HOME ou a pasta padrão)."}}},
            {"seed",
             "--clients N --records M [--consultations C] [--seed S] [--home PASTA]",
             "preenche o banco com dados de demonstração.",
             "Preenche o banco com dados de demonstração: bancos, pessoas e empresas com dígitos "
             "verificadores de CPF e CNPJ válidos (uma em cada cinco empresas com um CNPJ "
             "alfanumérico, como 12.ABC.345/01DE-35), códigos e senhas de consulta para alguns "
             "clientes, M registros de restrição distribuídos pelos seis cadastros e C consultas "
             "nas estatísticas. O mesmo --seed dá os mesmos dados. Os pares de código e senha de "
             "consulta dados são impressos no terminal. Feito para o tamanho de uma mesa (um "
             "milhão de clientes, dez milhões de registros): cada lote de 50.000 linhas é uma "
             "transação, os índices das tabelas preenchidas são refeitos no fim, e num terminal "
             "uma linha mostra o progresso. Uma falha mantém os lotes já gravados.",
             {{"--clients N", "quantos clientes (pessoas e empresas) gravar."},
              {"--records M", "quantos registros de restrição gravar."},
              {"--consultations C",
               "quantas consultas registrar nas estatísticas (uma linha em tbl_Estatisticas02 e "
               "uma em tbl_Estatisticas03 cada); sem ela, M/20."},
              {"--seed S", "a semente do gerador, para repetir os mesmos dados."},
              {"--home PASTA", "a pasta do CALDRIN."}}},
            {"check",
             "[--documents] [--home PASTA]",
             "verifica a integridade e a estrutura do banco de dados; com --documents lista\n"
             "os CPF e CNPJ gravados que não conferem ou estão fora da forma com pontuação e\n"
             "os registros cujo código de cliente aponta para outro cadastro.",
             "Roda a verificação de integridade do banco, compara a versão do esquema e cada "
             "tabela, coluna (com o seu tipo) e índice com a estrutura do programa. Termina com "
             "0 só quando tudo passa; uma versão mais antiga vem com a indicação de rodar "
             "caldrin-admin upgrade.\n\n"
             "Com --documents confere também cada CPF e CNPJ gravado (clientes, funcionários, "
             "a empresa e os seis cadastros de restrição) e lista os que não conferem, por "
             "tabela, número do registro e coluna, com o motivo; um número válido gravado sem a "
             "pontuação (529.982.247-25 gravado 52998224725) também é listado, pois a consulta "
             "não o encontra. Lista também os registros de "
             "restrição cujo Codigo_Cliente aponta para um cadastro de outro CPF ou CNPJ (os "
             "comunicados e as correções vão para quem tem o número do registro). Nada é "
             "alterado; um número ou registro listado faz o status de saída 1. Confere também "
             "um banco num servidor. Avisa quando qualquer conta do computador pode ler o "
             "arquivo.",
             {{"--documents",
               "lista os CPF e CNPJ gravados que não são válidos ou estão fora da forma com "
               "pontuação e os registros cujo código de cliente não confere com o número."},
              {"--home PASTA", "a pasta do CALDRIN."}}},
            {"legal",
             "[--home PASTA] [--ocultar-5-anos sim|nao] [--prazo DIAS]",
             "mostra e altera os parâmetros legais (cada alteração fica registrada).",
             "Mostra os parâmetros legais da mesa (\"Ocultar registros com mais de 5 anos\", "
             "ligado de início; \"Prazo de comunicação (dias)\", 0 de início) e altera os que "
             "forem dados. Cada alteração fica registrada com o operador \"caldrin-admin\" e a "
             "hora.",
             {{"--home PASTA", "a pasta do CALDRIN."},
              {"--ocultar-5-anos sim|nao", "oculta ou não os registros com cinco anos ou mais."},
              {"--prazo DIAS", "o prazo de comunicação, de 0 a 999 dias."}}},
            {"legal-hidden",
             "[--home PASTA]",
             "lista, por cadastro, os registros que a regra dos 5 anos oculta hoje.",
             "Lista, cadastro por cadastro, os registros não descontinuados que a regra dos cinco "
             "anos deixa fora das consultas no dia de hoje, com a data de que a regra conta.",
             {{"--home PASTA", "a pasta do CALDRIN."}}},
            {"upgrade",
             "[--home PASTA]",
             "grava uma cópia verificada, leva o banco à versão do esquema deste programa\n"
             "(uma vez, de um só lugar) e o verifica; nunca apaga dados.",
             "Primeiro grava uma cópia verificada do banco como está, em "
             "Backup/Caldrin-antes-upgrade-AAAAMMDD-HHMMSS.db (.dump num servidor, com pg_dump); "
             "sem essa cópia nada é alterado. Essas cópias não entram na conta de backup --keep. "
             "Depois leva o banco de dados à versão do esquema deste programa, numa só "
             "transação: cria as tabelas, os índices e os gatilhos que faltam, acrescenta as "
             "colunas que faltam, roda os passos de atualização (entre eles a contagem das "
             "consultas do registro por operador e dia, quando falta) e grava a versão. Depois, "
             "numa segunda "
             "transação, regrava na forma com pontuação cada CPF e CNPJ gravado de outra forma "
             "(sem pontuação, com espaços, com letras minúsculas) quando o número está inteiro, e "
             "lista os que deixou como estavam: o que não contém um número inteiro e o número de "
             "cliente que outro cliente já tem. Nunca apaga dados; rodado de novo, nada muda. "
             "O programa recusa um banco de uma versão mais "
             "antiga (com a indicação de rodar este subcomando, uma vez, de um só lugar) e um "
             "mais novo que ele, e este subcomando também recusa o mais novo, sem mudança. Por "
             "fim roda check; o status de saída é o dele.\n\n"
             "Numa rede: feche o programa em todas as estações, instale o pacote novo em todas e "
             "rode upgrade uma vez, de uma delas.",
             {{"--home PASTA", "a pasta do CALDRIN."}}},
            {"copy",
             "--to CONEXÃO [--home PASTA]",
             "copia o banco de dados da pasta (BD/Caldrin.db) para um servidor, numa só\n"
             "transação, e passa a pasta a usar o servidor.",
             "Cria as tabelas num banco vazio do servidor PostgreSQL dado e copia cada tabela de "
             "BD/Caldrin.db, registro por registro e com as mesmas numerações automáticas, numa "
             "só transação; confere e mostra as contagens de cada tabela e só então grava "
             "BD/conexao.conf. O arquivo fica como estava.",
             {{"--to CONEXÃO", "o texto de conexão do libpq do servidor, sem senha."},
              {"--home PASTA", "a pasta do CALDRIN."}}},
            {"backup",
             "[--to ARQUIVO | --keep N] [--verificar-tudo] [--sem-criptografia]",
             "grava uma cópia verificada do banco em uso em PASTA/Backup (ou em --to);\n"
             "--keep N apaga as cópias dessa pasta além das N mais novas.",
             "Grava uma cópia do banco de dados enquanto as estações continuam trabalhando: a "
             "cópia é o banco como estava no início, vai para Backup/Caldrin-AAAAMMDD-HHMMSS.db e "
             "passa pela verificação rápida de integridade (quick_check: todas as páginas e "
             "registros) e pela de estrutura (tabelas, colunas e índices) antes de ser dada como "
             "feita; --verificar-tudo faz a verificação completa, que também confere cada índice "
             "com a sua tabela e demora bem mais num banco grande (caldrin-admin check também a "
             "faz). "
             "Ela só recebe o seu nome quando está completa: disco cheio ou uma interrupção não "
             "deixam arquivo que pareça uma cópia. No terminal, uma cópia grande mostra o "
             "andamento. Numa pasta que usa um servidor PostgreSQL, roda pg_dump (formato "
             "custom) para Backup/Caldrin-AAAAMMDD-HHMMSS.dump; sem o pg_dump e o pg_restore "
             "(pacote postgresql-client), ou com uma versão deles mais antiga que a do "
             "servidor, recusa dizendo o que instalar. As cópias do menu Arquivo / BackUp "
             "(Caldrin-menu-…) e as de antes de um upgrade não entram na conta de --keep.\n\n"
             "Depois de caldrin-admin backup-key, toda cópia (esta, a do menu e a do timer "
             "noturno) é criptografada para a chave pública da mesa: fazer a cópia não pede "
             "frase-senha, e só a frase-senha a abre. Sem chave definida, a cópia sai aberta "
             "com um aviso.",
             {{"--home PASTA", "a pasta do CALDRIN."},
              {"--to ARQUIVO", "grava a cópia nesse arquivo (nunca por cima de um existente)."},
              {"--keep N",
               "depois da cópia, apaga de Backup/ as cópias além das N mais novas; outros "
               "arquivos da pasta ficam."},
              {"--verificar-tudo",
               "verifica a cópia com a verificação de integridade completa (integrity_check) "
               "em vez da rápida."},
              {"--sem-criptografia",
               "grava a cópia aberta, sem criptografia, de propósito (sem o aviso)."}}},
            {"restore",
             "ARQUIVO [--home PASTA] [--passphrase-file ARQUIVO]",
             "põe a cópia ARQUIVO no lugar do banco de dados (o atual é guardado em BD/);\n"
             "recusa enquanto o programa estiver aberto com esta pasta.",
             "Verifica a cópia (um arquivo truncado, que não é um banco do CALDRIN ou que vem "
             "de uma versão mais nova do programa é recusado), guarda o banco atual como "
             "BD/Caldrin-anterior-AAAAMMDD-HHMMSS.db e põe a cópia no lugar. Recusa enquanto o "
             "programa estiver aberto com esta pasta em qualquer estação. Numa pasta que usa um "
             "servidor, roda pg_restore numa só transação num banco de dados vazio.\n\n"
             "Uma cópia criptografada pede a frase-senha das cópias (no terminal, sem eco, ou "
             "em --passphrase-file); uma frase-senha errada é recusada sem mudar nada. As cópias "
             "abertas, feitas antes da chave, são restauradas como antes.",
             {{"--home PASTA", "a pasta do CALDRIN."},
              {"--passphrase-file ARQUIVO",
               "lê a frase-senha da primeira linha do arquivo em vez de perguntá-la."}}},
            {"backup-key",
             "[--passphrase-file ARQUIVO] [--home PASTA]",
             "define a frase-senha das cópias de segurança; guarda só a chave pública.",
             "Pergunta a frase-senha duas vezes no terminal (sem eco), ou a lê de "
             "--passphrase-file, e guarda no banco só a chave pública derivada dela (Argon2id, "
             "X25519), com o sal: as cópias seguintes são criptografadas para essa chave sem "
             "precisar da frase-senha, e nada no computador as abre. Guarde a frase-senha em "
             "papel: sem ela nenhuma cópia criptografada é restaurada. Definida de novo, vale "
             "para as cópias seguintes; as anteriores continuam pedindo a antiga.",
             {{"--passphrase-file ARQUIVO", "lê a frase-senha da primeira linha do arquivo."},
              {"--home PASTA", "a pasta do CALDRIN."}}},
            {"verify",
             "CÓDIGO [--home PASTA]",
             "confere o código de autenticidade de um documento impresso.",
             "Procura o código de autenticidade impresso no rodapé de um relatório de consulta, "
             "de um extrato do consultado, de um comunicado ou de uma comunicação de correção "
             "(espaços, hifens e maiúsculas não importam), confere-o com a chave do balcão e "
             "mostra o que foi registrado: o tipo de documento e o seu número, data, hora, "
             "cliente ou destinatário, consultado, documento e operador, e o que o documento "
             "afirmava (os registros de cada cadastro, o período e os totais, o registro e o "
             "destinatário de uma carta), para comparar com o papel. Termina com 1 e "
             "\"Código de autenticidade não confere.\" quando o código não confere.",
             {{"--home PASTA", "a pasta do CALDRIN."}}},
            {"audit",
             "[--verify] [--record T:N] [--operator L] [--from D] [--to D]",
             "lista a trilha de auditoria por registro, operador e período; --verify confere\n"
             "a cadeia de SHA-256 e aponta a primeira entrada adulterada.",
             "Cada inclusão, alteração, descontinuação e exclusão nos seis cadastros de "
             "restrição, nos clientes, nos usuários e nos parâmetros legais fica registrada na "
             "mesma transação, com o operador, a estação, a hora, a tabela, o registro e os "
             "valores antes e depois (nunca uma senha nem o seu hash). Sem opções lista todas as "
             "entradas, das mais antigas às mais novas; as opções filtram. Com --verify lê a "
             "trilha inteira e confere o SHA-256 de cada entrada sobre a anterior e o topo da "
             "trilha: termina com 0 e mostra a última entrada e o seu hash (anote-os para "
             "comparar depois), ou com 1 e o número da primeira entrada alterada, removida ou "
             "inserida depois.",
             {{"--record T:N", "as entradas do registro N da tabela T, por exemplo tbl_CSF:12."},
              {"--operator L", "as entradas do operador de login L."},
              {"--from D", "desde o dia D (dd/mm/aaaa)."},
              {"--to D", "até o dia D (dd/mm/aaaa), inclusive."},
              {"--verify", "confere a cadeia da trilha em vez de listar."},
              {"--home PASTA", "a pasta do CALDRIN."}}},
        };
        p.environment = homeEnvironment;
        p.environment.push_back(
            {"CALDRIN_ADMIN_PASSWORD",
             "A senha do primeiro operador para init, para rodar sem terminal."});
        p.files = homeFiles;
        p.exitStatus = {
            {"0", "o trabalho foi feito (ou a verificação passou)."},
            {"1", "o trabalho foi recusado ou falhou: pasta inexistente, pasta que não é do "
                  "CALDRIN, banco de dados existente, verificação que não passou."},
            {"2", "linha de comando inválida: subcomando ou opção desconhecidos, um número "
                  "ausente ou ilegível."},
        };
        p.seeAlso = "caldrin(1)";
        return p;
    }();
    return page;
}

const HelpPage &programHelp()
{
    static const HelpPage page = [] {
        HelpPage p;
        p.name = "caldrin";
        p.purpose = "o programa da mesa de informações de crédito";
        p.synopsis = {"caldrin", "caldrin --help", "caldrin --version"};
        p.description =
            "CALDRIN é o programa de uma mesa de informações de crédito. Os operadores entram "
            "com as suas contas (três níveis de acesso) e trabalham numa janela principal: "
            "cadastram pessoas (CPF) e empresas (CNPJ), gravam registros negativos em seis "
            "cadastros (cheques sem fundo, cheques irregulares, falência/concordata, protesto, "
            "restrições comerciais e tele bloqueio) e respondem às consultas dos clientes "
            "assinantes, que se identificam com o seu código e senha de consulta. Cada consulta "
            "fica registrada nas estatísticas de acesso.\n\n"
            "Sem pasta, sem banco de dados ou sem acesso à pasta, o programa diz numa caixa o que "
            "falta e o que rodar: caldrin-admin init para uma mesa nova, caldrin-admin join para "
            "uma estação de uma mesa com servidor, ou pedir ao administrador a entrada no grupo "
            "caldrin. Os vídeos vêm de Medias/ na pasta, ou da cópia instalada em "
            "/usr/share/caldrin/media.\n\n"
            "F1 abre a página do Manual do Operador da tela que está na frente (instalado em "
            "/usr/share/doc/caldrin/manual/); um Ajuda.ppsm posto na pasta da mesa tem a "
            "preferência.";
        p.environment = homeEnvironment;
        p.environment.push_back(
            {"QT_MEDIA_BACKEND",
             "O mecanismo de mídia do Qt; sem ela o programa usa ffmpeg, que toca os vídeos."});
        p.files = homeFiles;
        p.exitStatus = {
            {"0", "o programa terminou normalmente."},
            {"1", "o programa não pôde começar (banco de dados ou mídia ausentes, uma "
                  "restauração em andamento); a mensagem diz o motivo."},
        };
        p.options = {{"--help", "mostra o uso e termina."},
                     {"--version", "mostra a versão e termina."}};
        p.seeAlso = "caldrin-admin(1)";
        return p;
    }();
    return page;
}

const HelpPage &serverHelp()
{
    static const HelpPage page = [] {
        HelpPage p;
        p.name = "caldrin-server";
        p.purpose = "a API de consultas dos clientes, as suas páginas e a conferência pública "
                    "dos códigos de autenticidade";
        p.synopsis = {"caldrin-server [--home PASTA] [--listen ENDEREÇO:PORTA]",
                      "caldrin-server --check [--home PASTA] [--listen ENDEREÇO:PORTA]",
                      "caldrin-server --help", "caldrin-server --version"};
        p.description =
            "caldrin-server atende pela rede os clientes assinantes da mesa com as mesmas regras "
            "da tela de consulta: a API v1 em JSON (/api/v1/sessoes, /api/v1/consultas e o "
            "relatório em PDF de cada consulta), as páginas dos clientes (Entrar, Consultar, "
            "Minhas consultas), a conferência pública dos códigos de autenticidade (/verificar) "
            "e /saude, que responde 200 enquanto o banco de dados responde e 503 quando não. "
            "Os clientes entram com o código e a senha de consulta; cada consulta fica "
            "registrada nas estatísticas, com o operador SERVIDOR.\n\n"
            "Lê a pasta do CALDRIN como o programa: com BD/conexao.conf usa o mesmo servidor "
            "PostgreSQL das estações; sem ele, o banco SQLite da pasta. As configurações ficam em "
            "servidor.conf na pasta, linhas chave = valor (# começa um comentário); sem o "
            "arquivo valem os padrões abaixo. Com certificado e chave fala só HTTPS; sem eles "
            "só aceita escutar num endereço local (loopback), atrás de um proxy reverso.\n\n"
            "Quando está pronto escreve na saída \"caldrin-server escutando em\" e o endereço. "
            "SIGTERM ou SIGINT o param sem perda: não aceita conexões novas, responde os pedidos "
            "em andamento, grava o fechamento das estatísticas e sai com 0. Enquanto atende segura "
            "a trava da "
            "pasta (BD/Caldrin.db.lock) como as estações: caldrin-admin restore, upgrade e copy "
            "esperam que ele pare. O pacote instala a "
            "unidade caldrin-server.service do systemd, desabilitada.";
        p.options = {
            {"--home PASTA", "a pasta do CALDRIN, no lugar de CALDRIN_HOME."},
            {"--listen ENDEREÇO:PORTA",
             "escuta aqui em vez do endereço e da porta de servidor.conf (porta 0: qualquer "
             "porta livre; [::1]:8080 para IPv6)."},
            {"--check",
             "confere servidor.conf e o acesso ao banco de dados, diz o que está errado e sai "
             "(0: tudo certo)."},
            {"--help", "mostra o uso e termina."},
            {"--version", "mostra a versão e termina."},
        };
        p.environment = homeEnvironment;
        p.environment.push_back(
            {"QT_QPA_PLATFORM",
             "A plataforma do Qt que desenha os relatórios; sem ela, offscreen (nenhuma tela "
             "é necessária)."});
        p.files = {
            {"servidor.conf", "as configurações do servidor (abaixo)."},
            {"BD/Caldrin.db", "o banco de dados da mesa (SQLite)."},
            {"BD/conexao.conf",
             "quando existe, o texto de conexão do libpq do servidor PostgreSQL da mesa."},
            {"Logs/caldrin-server.log",
             "o registro do servidor: início e parada, bloqueios de código e as falhas com o "
             "texto técnico, sem CPF, CNPJ ou senha."},
        };
        for (const ServerSettingKey &k : serverSettingKeys())
            p.settings.push_back({k.name, std::string(k.meaning) + " (padrão: " +
                                              (*k.defaultText ? k.defaultText : "nenhum") + ")."});
        p.exitStatus = {
            {"0", "parado por SIGTERM ou SIGINT, ou --check sem problemas."},
            {"1", "configurações inválidas, banco de dados inacessível, a pasta com um "
                  "caldrin-admin restore, upgrade ou copy em andamento, ou endereço em que não "
                  "foi possível escutar; a mensagem diz o motivo."},
            {"2", "opção desconhecida."},
        };
        p.seeAlso = "caldrin(1), caldrin-admin(1)";
        return p;
    }();
    return page;
}

std::string usageText()
{
    const HelpPage &p = adminHelp();
    size_t width = 0;
    for (const auto &c : p.commands)
        width = std::max(width, c.name.size());
    std::ostringstream out;
    out << "Uso:\n";
    for (const auto &c : p.commands)
        out << "  " << p.name << ' ' << c.name << std::string(width - c.name.size() + 2, ' ')
            << c.synopsis << '\n';
    out << '\n';
    for (const auto &c : p.commands) {
        std::istringstream lines(c.summary);
        std::string line;
        bool first = true;
        while (std::getline(lines, line)) {
            out << "  " << (first ? c.name : std::string(c.name.size(), ' '))
                << std::string(width - c.name.size() + 3, ' ') << line << '\n';
            first = false;
        }
    }
    out << "\nSem --home usa CALDRIN_HOME, ou a pasta padrão do CALDRIN.\n";
    return out.str();
}

const char *passwordRules()
{
    return kPasswordRules;
}

const HelpCommand *findCommand(const std::string &name)
{
    for (const auto &c : adminHelp().commands)
        if (c.name == name)
            return &c;
    return nullptr;
}

namespace {

/// `text` broken into lines of at most `width` characters (counted as code points), each
/// starting with `indent`; blank lines separate paragraphs.
std::string wrapped(const std::string &text, const std::string &indent, std::size_t width = 78)
{
    std::ostringstream out;
    std::istringstream paragraphs(text);
    std::string paragraph;
    auto length = [](const std::string &s) {
        std::size_t n = 0;
        for (unsigned char ch : s)
            n += (ch & 0xC0) != 0x80;
        return n;
    };
    while (std::getline(paragraphs, paragraph)) {
        if (paragraph.empty()) {
            out << '\n';
            continue;
        }
        std::istringstream words(paragraph);
        std::string word, line = indent;
        bool empty = true;
        while (words >> word) {
            if (!empty && length(line) + 1 + length(word) > width) {
                out << line << '\n';
                line = indent;
                empty = true;
            }
            line += (empty ? "" : " ") + word;
            empty = false;
        }
        out << line << '\n';
    }
    return out.str();
}

} // namespace

std::string commandHelpText(const HelpCommand &c)
{
    const HelpPage &p = adminHelp();
    std::ostringstream out;
    // A long usage line goes on under itself, indented.
    const std::string usage = wrapped("Uso: " + p.name + ' ' + c.name + ' ' + c.synopsis, "    ");
    out << usage.substr(4) << '\n' << wrapped(c.details, "");
    if (!c.options.empty()) {
        out << "\nOpções:\n";
        for (const auto &o : c.options)
            out << "  " << o.flag << '\n' << wrapped(o.text, "      ");
        out << "  --help\n      mostra este texto e termina.\n";
    }
    return out.str();
}

namespace {

/// A program's --help: its usage lines, what it does, its options, its settings, its
/// environment.
std::string pageUsageText(const HelpPage &p)
{
    std::ostringstream out;
    out << "Uso:\n";
    for (const auto &line : p.synopsis)
        out << "  " << line << '\n';
    out << '\n' << wrapped(p.description, "") << "\nOpções:\n";
    for (const auto &o : p.options)
        out << "  " << o.flag << '\n' << wrapped(o.text, "      ");
    if (!p.settings.empty()) {
        out << "\nservidor.conf (na pasta do CALDRIN), chave = valor:\n";
        for (const auto &e : p.settings)
            out << "  " << e.term << '\n' << wrapped(e.text, "      ");
    }
    out << "\nAmbiente:\n";
    for (const auto &e : p.environment)
        out << "  " << e.term << '\n' << wrapped(e.text, "      ");
    out << "\nVeja também: " << p.seeAlso << '\n';
    return out.str();
}

} // namespace

std::string programUsageText()
{
    return pageUsageText(programHelp());
}

std::string serverUsageText()
{
    return pageUsageText(serverHelp());
}

std::string markdownReference(const HelpPage &p)
{
    std::ostringstream out;
    out << "```\n";
    for (const auto &c : p.commands)
        out << p.name << ' ' << c.name << ' ' << c.synopsis << '\n';
    out << "```\n";
    for (const auto &c : p.commands) {
        out << "\n### `" << p.name << ' ' << c.name << "`\n\n`" << p.name << ' ' << c.name << ' '
            << c.synopsis << "`\n\n"
            << c.details << "\n\n";
        for (const auto &o : c.options)
            out << "- `" << o.flag << "`: " << o.text << '\n';
    }
    out << "\n### Status de saída\n\n";
    for (const auto &e : p.exitStatus)
        out << "- `" << e.term << "`: " << e.text << '\n';
    return out.str();
}

namespace {

/// Text safe for roff: backslashes and hyphens escaped, no line starting with a control char.
std::string roff(const std::string &text)
{
    std::string out;
    bool lineStart = true;
    for (char ch : text) {
        if (lineStart && (ch == '.' || ch == '\''))
            out += "\\&";
        if (ch == '\\')
            out += "\\e";
        else if (ch == '-')
            out += "\\-";
        else
            out += ch;
        lineStart = ch == '\n';
    }
    return out;
}

/// Paragraphs separated by blank lines become .PP paragraphs.
void paragraphs(std::ostringstream &out, const std::string &text)
{
    size_t from = 0;
    bool first = true;
    while (from <= text.size()) {
        size_t to = text.find("\n\n", from);
        if (to == std::string::npos)
            to = text.size();
        if (!first)
            out << ".PP\n";
        out << roff(text.substr(from, to - from)) << '\n';
        first = false;
        from = to + 2;
    }
}

void entries(std::ostringstream &out, const char *heading, const std::vector<HelpEntry> &list)
{
    if (list.empty())
        return;
    out << ".SH " << heading << '\n';
    for (const auto &e : list)
        out << ".TP\n.B " << roff(e.term) << '\n' << roff(e.text) << '\n';
}

std::string upper(const std::string &s)
{
    std::string u = s;
    for (char &c : u)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return u;
}

} // namespace

std::string manPage(const HelpPage &p, const std::string &version)
{
    std::ostringstream out;
    out << ".\\\" Generated from tools/Help.cpp; do not edit.\n";
    out << ".TH " << upper(p.name) << " 1 \"\" \"CALDRIN " << version << "\" \"CALDRIN\"\n";
    // Portuguese words broken by English hyphenation rules read badly.
    out << ".nh\n";
    out << ".SH NOME\n" << roff(p.name) << " \\- " << roff(p.purpose) << '\n';
    out << ".SH SINOPSE\n";
    for (size_t i = 0; i < p.synopsis.size(); ++i)
        out << (i ? ".br\n" : "") << roff(p.synopsis[i]) << '\n';
    for (const auto &c : p.commands)
        out << ".br\n" << roff(p.name + ' ' + c.name + ' ' + c.synopsis) << '\n';
    out << ".SH DESCRIÇÃO\n";
    paragraphs(out, p.description);
    if (!p.options.empty()) {
        out << ".SH OPÇÕES\n";
        for (const auto &o : p.options)
            out << ".TP\n.B " << roff(o.flag) << '\n' << roff(o.text) << '\n';
    }
    if (!p.commands.empty()) {
        out << ".SH SUBCOMANDOS\n";
        for (const auto &c : p.commands) {
            out << ".SS " << roff(c.name) << '\n';
            paragraphs(out, c.details);
            for (const auto &o : c.options)
                out << ".TP\n.B " << roff(o.flag) << '\n' << roff(o.text) << '\n';
        }
    }
    entries(out, "AMBIENTE", p.environment);
    entries(out, "ARQUIVOS", [&] {
        std::vector<HelpEntry> under;
        for (const auto &f : p.files)
            under.push_back({"$CALDRIN_HOME/" + f.term, f.text});
        return under;
    }());
    entries(out, "CONFIGURAÇÃO (servidor.conf)", p.settings);
    entries(out, "STATUS DE SAÍDA", p.exitStatus);
    if (!p.seeAlso.empty())
        out << ".SH VEJA TAMBÉM\n" << roff(p.seeAlso) << '\n';
    return out.str();
}

} // namespace caldrin::admin
